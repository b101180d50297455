#include "framework/Modules.h"

#include <QLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "framework/MainWindowAccess.h"
#include "toolkit/core/Exception.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/ui/TextFieldBinding.h"

namespace {

QChar FoldAscii(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - u'a' + u'A')) : c;
}

// A function-local static, so the pointer is there (and null) whenever the first registrar
// runs, whatever the order of static initialisation.
TModuleInfoManager*& Instance() {
  static TModuleInfoManager* instance = nullptr;
  return instance;
}

}  // namespace

bool SameTextAscii(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (FoldAscii(a.at(i)) != FoldAscii(b.at(i))) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TModuleInfo

TModuleInfo::TModuleInfo(QString name, TFrameClass frameClass, TCategoryInfo* category,
                         int imageIndex)
    : Category(category), ImageIndex(imageIndex), FrameClass(frameClass), Name(std::move(name)) {}

TModuleInfo::~TModuleInfo() {
  FreeFrame();
}

void TModuleInfo::ShowIn(QWidget* host) {
  if (!frame_) CreateFrame({});
  PlaceIn(host);
}

void TModuleInfo::ShowInWithParams(QWidget* host, const TModuleParams& params) {
  if (!frame_) {
    CreateFrame(params);
  } else {
    frame_->SetParams(params);
  }
  PlaceIn(host);
}

void TModuleInfo::CreateFrame(const TModuleParams& params) {
  // The frame is kept only once its whole set-up succeeded; a failure deletes the half-made
  // frame and leaves this record without one.
  std::unique_ptr<TfrmCustomModule> frame(FrameClass.Make());
  if (params.isEmpty()) {
    frame->Create();
  } else {
    frame->CreateWithParams(params);
  }
  frame_ = frame.release();
  frame_->OnDestroyNotify = [this](TfrmCustomModule* sender) { FrameDestroyed(sender); };
}

void TModuleInfo::PlaceIn(QWidget* host) {
  if (frame_->parentWidget() != host) frame_->setParent(host);
  if (host) {
    // A zero-margin layout keeps the frame filling the host's client area as the host resizes;
    // hidden frames take no room in it.
    QLayout* layout = host->layout();
    if (!layout) {
      layout = new QVBoxLayout(host);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(0);
    }
    if (layout->indexOf(frame_) < 0) layout->addWidget(frame_);
  }
  frame_->SetModuleName(Name);
  frame_->show();
}

void TModuleInfo::HideFrame() {
  if (frame_) frame_->hide();
}

void TModuleInfo::FreeFrame() {
  // The pointer is cleared before the delete, so the frame's destroy notification and any
  // re-entrant call find no frame to delete again.
  if (TfrmCustomModule* frame = frame_) {
    frame_ = nullptr;
    delete frame;
  }
}

void TModuleInfo::FrameDestroyed(TfrmCustomModule* sender) {
  if (sender == frame_) frame_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// TModuleInfoManager

TModuleInfoManager::TModuleInfoManager() = default;

TModuleInfoManager::~TModuleInfoManager() {
  active_ = nullptr;
  for (TModuleInfo* module : modules_) delete module;  // index order; each frees its frame
  for (TCategoryInfo* category : categories_) delete category;
  modules_.clear();
  categories_.clear();
}

void TModuleInfoManager::AddCategory(const QString& name, int imageIndex) {
  categories_.append(new TCategoryInfo(name, imageIndex));
}

int TModuleInfoManager::CategoryCount() const {
  return int(categories_.size());
}

TCategoryInfo* TModuleInfoManager::Categories(int index) const {
  if (index < 0 || index >= categories_.size())
    throw std::out_of_range("Categories: index out of range");
  return categories_.at(index);
}

TCategoryInfo* TModuleInfoManager::FindCategory(const QString& name) const {
  for (TCategoryInfo* category : categories_) {
    if (SameTextAscii(category->Name, name)) return category;
  }
  return nullptr;
}

int TModuleInfoManager::ModuleCount() const {
  return int(modules_.size());
}

TModuleInfo* TModuleInfoManager::Modules(int index) const {
  if (index < 0 || index >= modules_.size()) throw std::out_of_range("Modules: index out of range");
  return modules_.at(index);
}

TModuleInfo* TModuleInfoManager::FindModule(const QString& name) const {
  for (TModuleInfo* module : modules_) {
    if (SameTextAscii(module->Name, name)) return module;
  }
  return nullptr;
}

void TModuleInfoManager::RegisterModule(const QString& name, TFrameClass frameClass,
                                        TCategoryInfo* category, int imageIndex) {
  if (FindModule(name))
    throw Exception(QStringLiteral("El módulo con nombre \"%1\" ya existe").arg(name));
  // The module keeps the category it was given; "Default" only makes sure the main window
  // has at least one group.
  if (categories_.isEmpty()) AddCategory(QStringLiteral("Default"), -1);
  modules_.append(new TModuleInfo(name, frameClass, category, imageIndex));
}

void TModuleInfoManager::ShowModule(const QString& name, QWidget* host) {
  Show(name, [host](TModuleInfo& module) { module.ShowIn(host); });
}

void TModuleInfoManager::ShowModuleWithParams(const QString& name, QWidget* host,
                                              const TModuleParams& params) {
  Show(name, [host, &params](TModuleInfo& module) { module.ShowInWithParams(host, params); });
}

void TModuleInfoManager::Show(const QString& name,
                              const std::function<void(TModuleInfo&)>& showIn) {
  if (active_ && active_->Frame() && active_->Frame()->HasPendingChanges())
    throw Exception(
        QStringLiteral("Error: Existen cambios pendientes. Debe grabarlos o descartarlos."));
  TModuleInfo* module = FindModule(name);
  if (!module) throw Exception(QStringLiteral("El Modulo con nombre \"%1\" no existe.").arg(name));
  if (module == active_) return;
  // A typed value not yet in its record is written while its module is still shown, so that
  // a refused one keeps the user there, at the edit, instead of erring behind another module.
  if (active_ && active_->Frame()) active_->Frame()->WritePendingValue();
  if (active_) active_->HideFrame();
  try {
    showIn(*module);
  } catch (...) {
    // The module stays the one shown before, on the screen as well: never a blank area.
    if (active_ && active_->Frame()) {
      active_->Frame()->show();
      active_->Frame()->FocusFirstControl();
    }
    throw;
  }
  active_ = module;
  module->Frame()->ShowBoundActions();
  module->Frame()->UpdateActionStates();
  // The keys go to the module shown, not to a control of the one just hidden.
  module->Frame()->FocusFirstControl();
}

void TModuleInfoManager::FreeFrames() {
  active_ = nullptr;
  for (TModuleInfo* module : modules_) module->FreeFrame();
}

namespace {

bool HoldsPendingEdit(const TfrmCustomModule* frame) {
  const DatasetState state = frame->dsGeneral()->State();
  return state == DatasetState::Edit || state == DatasetState::Insert;
}

// An edit or insertion with something the user changed: a value in the record or text typed
// into a control and not written to it yet. An edit begun and left untouched loses nothing.
bool HoldsChangedEdit(const TfrmCustomModule* frame) {
  if (!HoldsPendingEdit(frame)) return false;
  const Dataset* dataset = frame->dsGeneral()->DataSet();
  if (dataset && dataset->Modified()) return true;
  const QList<QWidget*> controls = frame->findChildren<QWidget*>();
  return std::any_of(controls.cbegin(), controls.cend(), [](QWidget* control) {
    const auto* binding = dynamic_cast<const TextFieldBinding*>(control);
    return binding && binding->HasPendingValue();
  });
}

}  // namespace

QList<TfrmCustomModule*> TModuleInfoManager::FramesWithPendingEdits() const {
  QList<TfrmCustomModule*> frames;
  for (const TModuleInfo* module : modules_)
    if (module->Frame() && HoldsPendingEdit(module->Frame())) frames.append(module->Frame());
  return frames;
}

bool TModuleInfoManager::HasPendingEdits() const {
  const QList<TfrmCustomModule*> frames = FramesWithPendingEdits();
  return std::any_of(frames.cbegin(), frames.cend(), HoldsChangedEdit);
}

void TModuleInfoManager::PostPendingEdits() {
  // A module's save may settle another's edit (the record module refreshes its browser).
  for (TfrmCustomModule* frame : FramesWithPendingEdits()) {
    if (!HoldsChangedEdit(frame)) continue;
    try {
      frame->Guardar(nullptr);
    } catch (const SilentAbort&) {
      throw;
    } catch (const Exception& refused) {
      // Shown over the module refused, which comes to the screen with its values.
      const QString name = frame->ModuleName();
      if (active_ && active_->Frame() != frame && frmMainAccess().OpenModule) {
        try {
          frmMainAccess().OpenModule(name);
        } catch (...) {
          // Still on the module shown before; the message names the one refused.
        }
      }
      throw Exception(QStringLiteral("No se han grabado los cambios de \"%1\": %2")
                          .arg(name, refused.message()),
                      refused.details());
    }
  }
}

void TModuleInfoManager::DiscardPendingEdits() {
  for (TfrmCustomModule* frame : FramesWithPendingEdits()) frame->dsGeneral()->DataSet()->Cancel();
}

int TModuleInfoManager::IndexOfCategory(const TCategoryInfo* category) const {
  for (qsizetype i = 0; i < categories_.size(); ++i) {
    if (categories_.at(i) == category) return int(i);
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Global access

TModuleInfoManager& ModuleInfoManager() {
  TModuleInfoManager*& instance = Instance();
  if (!instance) instance = new TModuleInfoManager();
  return *instance;
}

void FreeModuleInfoManager() {
  TModuleInfoManager*& instance = Instance();
  delete instance;
  instance = nullptr;
}

int CategoryIndex(const TCategoryInfo* category) {
  return ModuleInfoManager().IndexOfCategory(category);
}
