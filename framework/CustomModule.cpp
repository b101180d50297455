#include "framework/CustomModule.h"

#include <QEvent>
#include <QLineEdit>
#include <utility>

#include "framework/Modules.h"
#include "framework/dmActions.h"
#include "toolkit/core/Exception.h"
#include "toolkit/ui/ErrorDisplay.h"
#include "toolkit/ui/TextFieldBinding.h"

namespace {

TfrmCustomModule* ActiveFrame() {
  const TModuleInfo* active = ModuleInfoManager().ActiveModule();
  return active ? active->Frame() : nullptr;
}

}  // namespace

TfrmCustomModule::TfrmCustomModule(QWidget* parent)
    : QWidget(parent), dsGeneral_(new DataSource(this)) {
  dsGeneral_->setObjectName(QStringLiteral("dsGeneral"));
  resize(320, 361);
  // Tab goes to the frame's controls, never to the frame itself, where nothing would show it.
  setFocusPolicy(Qt::NoFocus);
  // The data source emits from inside dataset operations; errors stop here rather than
  // unwinding through the data layer's notification loop.
  connect(dsGeneral_, &DataSource::stateChanged, this,
          [this] { RunGuarded([this] { dsGeneralStateChange(); }); });
  connect(dsGeneral_, &DataSource::dataChanged, this,
          [this](Field* field) { RunGuarded([this, field] { dsGeneralDataChange(field); }); });
}

TfrmCustomModule::~TfrmCustomModule() {
  // Exactly once, and while bindings and child widgets still exist.
  if (TNotifyEvent notify = std::exchange(OnDestroyNotify, nullptr)) notify(this);
  bindings_.clear();
  // From here on only the QWidget part is left: no data source event may reach the virtual
  // handlers while the children are deleted.
  disconnect(dsGeneral_, nullptr, this, nullptr);
}

void TfrmCustomModule::Create() {
  bindings_.clear();
  const TdmAppActions* actions = AppActions();
  computerName_ = actions->ComputerName();
  userName_ = actions->UserName();
  BindActions();
  AfterCreate();
}

void TfrmCustomModule::DoNCPaint() {
  if (OnNCPaint) OnNCPaint(this);
}

void TfrmCustomModule::Alta(QObject*) {
  if (Dataset* dataset = dsGeneral_->DataSet()) dataset->Insert();
}

void TfrmCustomModule::Anterior(QObject*) {
  if (Dataset* dataset = dsGeneral_->DataSet()) dataset->Prior();
}

void TfrmCustomModule::Cancelar(QObject*) {
  if (Dataset* dataset = dsGeneral_->DataSet()) dataset->Cancel();
}

void TfrmCustomModule::Eliminar(QObject*) {
  if (Dataset* dataset = dsGeneral_->DataSet()) dataset->Delete();
}

void TfrmCustomModule::Guardar(QObject*) {
  if (Dataset* dataset = dsGeneral_->DataSet()) dataset->Post();
}

void TfrmCustomModule::Modificar(QObject*) {
  if (Dataset* dataset = dsGeneral_->DataSet()) dataset->Edit();
}

void TfrmCustomModule::Posterior(QObject*) {
  if (Dataset* dataset = dsGeneral_->DataSet()) dataset->Next();
}

void TfrmCustomModule::Primero(QObject*) {
  if (Dataset* dataset = dsGeneral_->DataSet()) dataset->First();
}

void TfrmCustomModule::Ultimo(QObject*) {
  if (Dataset* dataset = dsGeneral_->DataSet()) dataset->Last();
}

void TfrmCustomModule::BindActions() {}

void TfrmCustomModule::ShowRecord(quint8) {
  throw Exception(QStringLiteral("Abstract Error"));
}

void TfrmCustomModule::CreateWithParams(const TModuleParams& params) {
  Create();
  hasParams_ = !params.isEmpty();
}

void TfrmCustomModule::SetParams(const TModuleParams& params) {
  hasParams_ = !params.isEmpty();
}

bool TfrmCustomModule::HasPendingChanges() {
  return false;
}

void TfrmCustomModule::UpdateActionStates() {
  const TdmAppActions* actions = AppActions();
  for (int i = 0; i < actions->ActionCount(); ++i) actions->ActionByIndex(i)->setEnabled(false);
}

void TfrmCustomModule::ShowBoundActions() {
  const TdmAppActions* actions = AppActions();
  for (int i = 0; i < actions->ActionCount(); ++i) {
    QAction* action = actions->ActionByIndex(i);
    action->setVisible(HasActionBinding(action));
  }
}

void TfrmCustomModule::FocusFirstControl() {
  for (QWidget* control = nextInFocusChain(); control && control != this;
       control = control->nextInFocusChain()) {
    if (isAncestorOf(control) && control->isVisibleTo(this) && control->isEnabled() &&
        (control->focusPolicy() & Qt::TabFocus)) {
      control->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  setFocus(Qt::OtherFocusReason);
}

void TfrmCustomModule::AddActionBinding(QAction* action, TActionHandler handler) {
  bindings_.append(TActionBinding{action, std::move(handler)});
}

TActionHandler TfrmCustomModule::FindActionBinding(QAction* action) const {
  for (const TActionBinding& binding : bindings_) {
    if (binding.Action == action) return binding.Handler;
  }
  return {};
}

bool TfrmCustomModule::HasActionBinding(QAction* action) const {
  return bool(FindActionBinding(action));
}

void TfrmCustomModule::WritePendingValue() {
  for (QWidget* control : findChildren<QWidget*>()) {
    auto* binding = dynamic_cast<TextFieldBinding*>(control);
    if (!binding || !binding->HasPendingValue()) continue;
    try {
      binding->UpdateRecord();
    } catch (...) {
      // The user corrects the value where it was typed.
      control->setFocus(Qt::OtherFocusReason);
      if (auto* line = qobject_cast<QLineEdit*>(control)) line->selectAll();
      throw;
    }
  }
}

bool TfrmCustomModule::ExecuteAction(QAction* action) {
  const TActionHandler handler = FindActionBinding(action);
  const bool wasActive = ActiveFrame() == this;
  ++stepDepth_;
  try {
    if (handler) handler(action);
  } catch (...) {
    FinishStep(true);  // what the handler changed before it failed shows
    throw;
  }
  FinishStep(false);  // worked out below instead
  // An operation may switch modules (the employee browser opens its record module); the
  // shared actions then belong to the module shown now, which sets them instead of this one.
  TfrmCustomModule* active = ActiveFrame();
  TfrmCustomModule* owner = wasActive && active ? active : this;
  owner->UpdateActionStates();
  return bool(handler);
}

void TfrmCustomModule::RunAsOneStep(const std::function<void()>& step) {
  ++stepDepth_;
  try {
    step();
  } catch (...) {
    FinishStep(true);
    throw;
  }
  FinishStep(true);
}

void TfrmCustomModule::FinishStep(bool update) {
  if (--stepDepth_ > 0) return;
  const bool asked = statesAsked_;
  statesAsked_ = false;
  if (update && asked) UpdateActionStates();
}

void TfrmCustomModule::RequestActionStates() {
  if (stepDepth_ > 0) {
    statesAsked_ = true;
    return;
  }
  UpdateActionStates();
}

void TfrmCustomModule::dsGeneralStateChange() {
  RequestActionStates();
}

void TfrmCustomModule::dsGeneralDataChange(Field*) {
  RequestActionStates();
}
