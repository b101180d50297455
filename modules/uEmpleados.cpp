#include "modules/uEmpleados.h"

#include "framework/MainWindowAccess.h"
#include "framework/Modules.h"
#include "modules/DatasetParam.h"
#include "modules/RegistrationOrder.h"
#include "modules/udmEmpleados.h"
#include "toolkit/core/Exception.h"

namespace {

void RegisterEmpleados() {
  TModuleInfoManager& registry = ModuleInfoManager();
  registry.AddCategory(QStringLiteral("Tablas"), 0);
  registry.RegisterModule(QStringLiteral("Employee"), FrameClassOf<TwndEmpleados>("TwndEmpleados"),
                          registry.FindCategory(QStringLiteral("TABLAS")), 2);
}

const TBrowserLayout kLayout{"wndEmpleados",     QSize(493, 349),
                             "pgcEmpleados",     QStringLiteral("Empleados"),
                             "rejillaEmpleados", QPoint(13, 252)};

}  // namespace

CORVANDEL_REGISTER_MODULE(kRegisterEmpleados, RegisterEmpleados);

TwndEmpleados::TwndEmpleados(QWidget* parent) : TTableBrowser(kLayout, parent) {
  pgcEmpleados = PageControl();
  rejillaEmpleados = Grid();

  BuildEmployeeFields(tabFicha, dsGeneral());
  const QList<DBEdit*> edits = EmployeeEdits();
  for (DBEdit* edit : edits) {
    if (edit != fieldSALARY) EnterMovesOn(edit);
  }
  // The last field offers to save instead.
  OnKeyDown(fieldSALARY, &DBEdit::keyDown, [this](QKeyEvent* key) { fieldSALARYKeyDown(key); });
  SetRecordTabOrder(QList<QWidget*>(edits.begin(), edits.end()));
}

TwndEmpleados::~TwndEmpleados() = default;

std::unique_ptr<TTableDataModule> TwndEmpleados::CreateDataModule() {
  return std::make_unique<TdmEmpleados>();
}

void TwndEmpleados::Alta(QObject* /*sender*/) {
  ShowRecord(0);
}

void TwndEmpleados::Modificar(QObject* /*sender*/) {
  ShowRecord(1);
}

void TwndEmpleados::ShowRecord(quint8 mode) {
  const TdmEmpleados* dataModule = DataModuleAs<TdmEmpleados>();
  if (dataModule == nullptr) return;  // not made yet: nothing to open the record on
  Dataset* dataset = dataModule->tblEmpleados();
  QVariant key;
  if (dataset->Active() && dataset->RecNo() >= 0) {
    key = dataset->FieldByName(dataModule->GetKeyFieldName().toString()).Value();
  }
  const TModuleParams params{key, QVariant::fromValue<quint8>(mode), DatasetParam(dataset)};
  if (!frmMainAccess().OpenModuleWithParams) {
    throw Exception(QStringLiteral("No hay ventana principal que muestre la ficha"));
  }
  frmMainAccess().OpenModuleWithParams(dataModule->GetRecordModuleName(), params);
}

void TwndEmpleados::rejillaEmpleadosDblClick() {
  ShowRecord(1);
}

void TwndEmpleados::btnVolverClick() {
  pgcEmpleados->setCurrentIndex(kGridPage);
}

void TwndEmpleados::fieldSALARYKeyDown(QKeyEvent* key) {
  LastFieldKeyDown(key);
}
