/*
 * Shows one employee on a page of its own, to be added, changed or just viewed. Each opening
 * converts the parameter list to a number, a mode and a source dataset, hands these to the data
 * module, and then attaches the edits to the dataset opened there. The first opening and later
 * ones share those steps, so one frame can serve several employees in turn. Saving and cancelling
 * arrive through shared actions bound here, and the dataset's state decides when they are enabled.
 */
#include "modules/uEditEmpleado.h"

#include <QKeyEvent>
#include <cmath>
#include <limits>

#include "framework/MainWindowAccess.h"
#include "framework/Modules.h"
#include "framework/dmActions.h"
#include "modules/DatasetParam.h"
#include "modules/RecordPageControls.h"
#include "modules/RecordProtocol.h"
#include "modules/RegistrationOrder.h"
#include "modules/udmEditEmpleado.h"
#include "toolkit/core/Exception.h"
#include "toolkit/ui/ErrorDisplay.h"

namespace {

// Any mode other than insert, edit and delete only shows the row.
constexpr quint8 kModeView = 255;

// The whole value, never a truncated one: a 64-bit or fractional number that is not a 32-bit
// integer would open another employee, or none, and a save would then insert a new row.
std::optional<qint64> WholeNumberOf(const QVariant& value) {
  bool ok = false;
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
      const double number = value.toDouble();
      // Past 2^53, a little above 9.0e15, a double cannot hold every whole number, so the key
      // might already stand for its neighbour. 12.0 passes as 12, while 12.5, NaN and infinity
      // give no number.
      if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e15)
        return std::nullopt;
      return static_cast<qint64>(number);
    }
    case QMetaType::ULongLong: {
      const qulonglong number = value.toULongLong(&ok);
      // Tested before the cast, which would turn a larger value negative: 2^64 - 1 would become -1
      // and then pass the 32-bit range test in EmployeeNumberOf.
      if (!ok || number > qulonglong(std::numeric_limits<qint64>::max())) return std::nullopt;
      return static_cast<qint64>(number);
    }
    default: {
      const qint64 number = value.toLongLong(&ok);
      if (!ok) return std::nullopt;
      return number;
    }
  }
}

// An absent or null key is allowed and means that no employee was named. A key that is present but
// unusable throws instead, so the two cases cannot be confused.
std::optional<qint32> EmployeeNumberOf(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  const std::optional<qint64> number = WholeNumberOf(value);
  // WholeNumberOf accepts 64-bit values, so the range still has to be tested here: 3000000000 is
  // whole but lies above 2147483647 and throws.
  if (!number || *number < std::numeric_limits<qint32>::min() ||
      *number > std::numeric_limits<qint32>::max()) {
    throw Exception(
        QStringLiteral("El número de empleado \"%1\" no es válido").arg(value.toString()));
  }
  return static_cast<qint32>(*number);
}

void RegisterFichaEmpleado() {
  TModuleInfoManager& registry = ModuleInfoManager();
  registry.RegisterModule(employee_record::RecordModule(),
                          FrameClassOf<TwndFichaEmpleados>("TwndFichaEmpleados"),
                          registry.FindCategory(QString()), 1);
}

}  // namespace

CORVANDEL_REGISTER_MODULE(kRegisterEditEmpleado, RegisterFichaEmpleado);

// Parameters are read by position, each after a test of the list's size. A short or empty list
// therefore leaves the defaults standing: no number, view only, no source dataset.
TFichaEmpleadoParams ConvertFichaEmpleadoParams(const TModuleParams& params) {
  TFichaEmpleadoParams converted{std::nullopt, kModeView, nullptr};
  using namespace employee_record;
  if (params.size() > kEmpNoParam) converted.EmpNo = EmployeeNumberOf(params[kEmpNoParam]);
  if (params.size() > kModeParam && params[kModeParam].isValid() && !params[kModeParam].isNull()) {
    converted.Mode = static_cast<quint8>(params[kModeParam].toUInt() & 0xFF);
  }
  if (params.size() > kSourceParam)
    converted.SourceDataSet = DatasetFromParam(params[kSourceParam]);
  return converted;
}

TwndFichaEmpleados::TwndFichaEmpleados(QWidget* parent) : TfrmCustomModule(parent) {
  setObjectName(QStringLiteral("wndFichaEmpleados"));
  resize(341, 255);

  BuildEmployeeFields(this, dsGeneral());
  for (DBEdit* edit : EmployeeEdits()) {
    connect(edit, &DBEdit::keyDown, this,
            [this](QKeyEvent* key) { RunGuarded([&] { GeneralTeclaEnter(key); }); });
  }

  spbVolver = new QToolButton(this);
  spbVolver->setObjectName(QStringLiteral("spbVolver"));
  spbVolver->setText(QStringLiteral("&Volver"));
  spbVolver->setGeometry(8, 12, 49, 25);
  spbVolver->setAutoRaise(true);
  // Keeps the button out of the tab chain, so Enter on the last edit goes round to the first one;
  // a click on the button also leaves the focus where it was.
  spbVolver->setFocusPolicy(Qt::NoFocus);
  QFont buttonFont(QStringLiteral("MS Sans Serif"), 8);
  buttonFont.setBold(true);
  spbVolver->setFont(buttonFont);
  connect(spbVolver, &QToolButton::clicked, this,
          [this] { RunGuarded([this] { spbVolverClick(); }); });
  KeepControlsReachable(this);
  NameRecordControls(this);
}

TwndFichaEmpleados::~TwndFichaEmpleados() {
  // The edits let go of the dataset before the data module (a member) frees it.
  dsGeneral()->SetDataSet(nullptr);
}

void TwndFichaEmpleados::BindActions() {
  TfrmCustomModule::BindActions();
  AddActionBinding(AppActions()->ActionByIndex(kAcGuardar),
                   [this](QObject* sender) { Guardar(sender); });
  AddActionBinding(AppActions()->ActionByIndex(kAcCancelar),
                   [this](QObject* sender) { Cancelar(sender); });
}

void TwndFichaEmpleados::CreateWithParams(const TModuleParams& params) {
  TfrmCustomModule::CreateWithParams(params);
  OpenFromParams(params);
}

void TwndFichaEmpleados::SetParams(const TModuleParams& params) {
  TfrmCustomModule::SetParams(params);
  OpenFromParams(params);
}

void TwndFichaEmpleados::OpenFromParams(const TModuleParams& params) {
  // A frame made without parameters (plain Create) gets its data module on its first opening.
  if (!dmEditEmpleados_) dmEditEmpleados_ = std::make_unique<TdmEditEmpleados>();
  // Converted before the dataset is touched: an invalid number throws here while the employee of
  // an earlier opening is still loaded.
  const TFichaEmpleadoParams converted = ConvertFichaEmpleadoParams(params);
  dmEditEmpleados_->OpenEmployee(converted.EmpNo, converted.Mode, converted.SourceDataSet);
  dsGeneral()->SetDataSet(dmEditEmpleados_->tblEmpleado());
}

void TwndFichaEmpleados::Guardar(QObject* /*sender*/) {
  if (dmEditEmpleados_) dmEditEmpleados_->PostEmployee();
}

// Cancelling also leaves the page: the pending edit is dropped first, then the employee browser is
// opened.
void TwndFichaEmpleados::Cancelar(QObject* /*sender*/) {
  if (dmEditEmpleados_) dmEditEmpleados_->CancelEmployee();
  spbVolverClick();
}

void TwndFichaEmpleados::Volver() {
  if (frmMainAccess().OpenModule) frmMainAccess().OpenModule(employee_record::BrowserModule());
}

void TwndFichaEmpleados::spbVolverClick() {
  Volver();
}

void TwndFichaEmpleados::showEvent(QShowEvent* event) {
  TfrmCustomModule::showEvent(event);
  FocusFirstControl();
}

void TwndFichaEmpleados::FocusFirstControl() {
  fieldEMPNO->setFocus(Qt::OtherFocusReason);
}

bool TwndFichaEmpleados::HasPendingChanges() {
  return false;
}

// Cancelling needs only an edit or insert under way, while saving also needs a changed value. A
// new row with nothing typed yet can thus be cancelled but not saved.
void TwndFichaEmpleados::UpdateActionStates() {
  const DatasetState state = dsGeneral()->State();
  const bool editing = state == DatasetState::Edit || state == DatasetState::Insert;
  Dataset* dataset = dsGeneral()->DataSet();
  AppActions()->ActionByIndex(kAcGuardar)->setEnabled(editing && dataset && dataset->Modified());
  AppActions()->ActionByIndex(kAcCancelar)->setEnabled(editing);
}

void TwndFichaEmpleados::GeneralTeclaEnter(QKeyEvent* key) {
  // Any modifiers; the key itself is left to the edit.
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return;
  // The main window's way of moving the focus is used when one is installed; otherwise Qt's own
  // tab chain serves.
  if (frmMainAccess().FocusNextControl) {
    frmMainAccess().FocusNextControl();
  } else {
    focusNextChild();
  }
}
