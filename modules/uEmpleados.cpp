/*
 * Lists the employees in a grid and passes requests to add or modify one on to the separate record
 * module. The two actions and a double click on the grid meet in ShowRecord, which packs the
 * current key, the mode and this browser's dataset into parameters and asks the main window to
 * open the module. The record page here is built from the shared employee fields.
 */
#include "modules/uEmpleados.h"

#include "framework/MainWindowAccess.h"
#include "framework/Modules.h"
#include "modules/RecordProtocol.h"
#include "modules/RegistrationOrder.h"
#include "modules/udmEmpleados.h"
#include "toolkit/core/Exception.h"

namespace {

void RegisterEmpleados() {
  TModuleInfoManager& registry = ModuleInfoManager();
  // The category has to be added before FindCategory looks it up for the module below.
  registry.AddCategory(employee_record::BrowserCategory(), 0);
  registry.RegisterModule(employee_record::BrowserModule(),
                          FrameClassOf<TwndEmpleados>("TwndEmpleados"),
                          registry.FindCategory(employee_record::BrowserCategory()), 2);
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
  for (DBEdit* edit : edits) EnterMovesOn(edit);  // the last one offers to save instead
  SetRecordTabOrder(QList<QWidget*>(edits.begin(), edits.end()));
}

TwndEmpleados::~TwndEmpleados() = default;

std::unique_ptr<TTableDataModule> TwndEmpleados::CreateDataModule() {
  return std::make_unique<TdmEmpleados>();
}

void TwndEmpleados::Alta(QObject* /*sender*/) {
  ShowRecord(kOpenInsert);
}

void TwndEmpleados::Modificar(QObject* /*sender*/) {
  ShowRecord(kOpenEdit);
}

void TwndEmpleados::ShowRecord(quint8 mode) {
  const TdmEmpleados* dataModule = DataModuleAs<TdmEmpleados>();
  if (dataModule == nullptr) return;  // not made yet: nothing to open the record on
  Dataset* dataset = dataModule->tblEmpleados();
  QVariant key;
  // Without a current row the key stays an invalid QVariant, which the record module takes as no
  // employee: an insert still starts a new row, an edit shows an empty record.
  if (dataset->Active() && (dataset->RecNo() >= 0 || dataset->CurrentLetGo())) {
    key = dataset->FieldByName(dataModule->GetKeyFieldName().toString()).Value();
  }
  const TModuleParams params = employee_record::MakeParams(key, mode, dataset);
  if (!frmMainAccess().OpenModuleWithParams) {
    throw Exception(QStringLiteral("No hay ventana principal que muestre la ficha"));
  }
  // The dataset travels along so that the record module can refresh it after a save or a delete.
  frmMainAccess().OpenModuleWithParams(dataModule->GetRecordModuleName(), params);
}

void TwndEmpleados::rejillaEmpleadosDblClick() {
  ShowRecord(kOpenEdit);
}

void TwndEmpleados::btnVolverClick() {
  pgcEmpleados->setCurrentIndex(kGridPage);
}

void TwndEmpleados::fieldSALARYKeyDown(QKeyEvent* key) {
  LastFieldKeyDown(key);
}
