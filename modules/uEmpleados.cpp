#include "modules/uEmpleados.h"

#include "framework/MainWindowAccess.h"
#include "framework/Modules.h"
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

QVariant DatasetReference(Dataset* dataset) {
  return QVariant::fromValue<qintptr>(reinterpret_cast<qintptr>(dataset));
}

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

QObject* TwndEmpleados::CreateDataModule() {
  dmEmpleados_ = new TdmEmpleados(this);
  return dmEmpleados_;
}

void TwndEmpleados::OpenDataSet() {
  dmEmpleados_->OpenDataSet();
}

Dataset* TwndEmpleados::GetDataSet() const {
  return dmEmpleados_ ? dmEmpleados_->GetDataSet() : nullptr;
}

void TwndEmpleados::Alta(QObject* /*sender*/) {
  ShowRecord(0);
}

void TwndEmpleados::Modificar(QObject* /*sender*/) {
  ShowRecord(1);
}

void TwndEmpleados::ShowRecord(quint8 mode) {
  Dataset* dataset = GetDataSet();
  QVariant key;
  if (dataset && dataset->Active() && dataset->RecNo() >= 0) {
    key = dataset->FieldByName(dmEmpleados_->GetKeyFieldName().toString()).Value();
  }
  const TModuleParams params{key, QVariant::fromValue<quint8>(mode), DatasetReference(dataset)};
  if (!frmMainAccess().OpenModuleWithParams) {
    throw Exception(QStringLiteral("No hay ventana principal que muestre la ficha"));
  }
  frmMainAccess().OpenModuleWithParams(dmEmpleados_->GetRecordModuleName(), params);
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
