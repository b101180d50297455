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

  lab1 = MakeLabel("lab1", QStringLiteral("Código"), 49, 64);
  lab2 = MakeLabel("lab2", QStringLiteral("Nombre"), 47, 91);
  lab3 = MakeLabel("lab3", QStringLiteral("Apellido"), 49, 118);
  lab4 = MakeLabel("lab4", QStringLiteral("F. Nacimiento"), 47, 145);
  lab5 = MakeLabel("lab5", QStringLiteral("Ext. Telefono"), 49, 172);
  lab6 = MakeLabel("lab6", QStringLiteral("Salario"), 49, 199);

  fieldEMPNO = MakeEdit("fieldEMPNO", QStringLiteral("EMPNO"), 128, 61, 57);
  fieldFIRSTNAME = MakeEdit("fieldFIRSTNAME", QStringLiteral("FIRSTNAME"), 128, 88, 121);
  fieldLASTNAME = MakeEdit("fieldLASTNAME", QStringLiteral("LASTNAME"), 128, 115, 121);
  fieldHIREDATE = MakeEdit("fieldHIREDATE", QStringLiteral("HIREDATE"), 128, 142, 81);
  fieldPHONEEXT = MakeEdit("fieldPHONEEXT", QStringLiteral("PHONEEXT"), 128, 169, 57);
  fieldSALARY = MakeEdit("fieldSALARY", QStringLiteral("SALARY"), 128, 196, 57, false);
  OnKeyDown(fieldSALARY, &DBEdit::keyDown, [this](QKeyEvent* key) { fieldSALARYKeyDown(key); });
  SetRecordTabOrder(
      {fieldEMPNO, fieldFIRSTNAME, fieldLASTNAME, fieldHIREDATE, fieldPHONEEXT, fieldSALARY});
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
