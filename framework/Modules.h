#pragma once
// The module registry: categories and modules in order of registration, and the one place that
// switches the module shown in the main window's working area. Owns its categories, its
// modules and, through them, the module frames (created without owner on first show).

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>

#include "framework/CustomModule.h"
#include "framework/ModuleParams.h"

class TCategoryInfo {
 public:
  TCategoryInfo(QString name, int imageIndex) : ImageIndex(imageIndex), Name(std::move(name)) {}
  int ImageIndex;
  QString Name;
};

class TModuleInfo {
 public:
  TModuleInfo(QString name, TFrameClass frameClass, TCategoryInfo* category, int imageIndex);
  ~TModuleInfo();  // FreeFrame
  // The frame's destroy notification points back at this record: it never moves or copies.
  TModuleInfo(const TModuleInfo&) = delete;
  TModuleInfo& operator=(const TModuleInfo&) = delete;

  TCategoryInfo* Category;  // not owned; may be nullptr
  int ImageIndex;
  TFrameClass FrameClass;
  QString Name;
  TfrmCustomModule* Frame() const { return frame_; }

  void ShowIn(QWidget* host);
  void ShowInWithParams(QWidget* host, const TModuleParams& params);
  void CreateFrame(const TModuleParams& params);
  void HideFrame();
  void FreeFrame();
  void FrameDestroyed(TfrmCustomModule* sender);

 private:
  void PlaceIn(QWidget* host);
  TfrmCustomModule* frame_ = nullptr;
};

class TModuleInfoManager {
 public:
  TModuleInfoManager();
  ~TModuleInfoManager();
  TModuleInfoManager(const TModuleInfoManager&) = delete;
  TModuleInfoManager& operator=(const TModuleInfoManager&) = delete;

  void AddCategory(const QString& name, int imageIndex);
  int CategoryCount() const;
  TCategoryInfo* Categories(int index) const;  // std::out_of_range outside 0..count-1
  TCategoryInfo* FindCategory(const QString& name) const;
  int ModuleCount() const;
  TModuleInfo* Modules(int index) const;  // std::out_of_range outside 0..count-1
  TModuleInfo* FindModule(const QString& name) const;
  void RegisterModule(const QString& name, TFrameClass frameClass, TCategoryInfo* category,
                      int imageIndex);
  void ShowModule(const QString& name, QWidget* host);
  void ShowModuleWithParams(const QString& name, QWidget* host, const TModuleParams& params);
  TModuleInfo* ActiveModule() const { return active_; }
  // Frees every module's frame; no module is active afterwards, so the next switch to any
  // module makes its frame anew.
  void FreeFrames();

  // Edits and insertions not yet posted with something changed in them (a value in the
  // record or text typed into a control), in the frame of any module, shown or hidden. Unlike
  // HasPendingChanges, which only guards module switches, these are what closing the program
  // would lose.
  bool HasPendingEdits() const;
  // Saves each through its module's Guardar, in registration order; the first refusal shows
  // that module (through the main window) and raises its error, naming the module; that
  // module and the ones after it keep their values.
  void PostPendingEdits();
  // Cancels every edit and insertion, changed or not.
  void DiscardPendingEdits();

  // The position of category (by identity), or -1.
  int IndexOfCategory(const TCategoryInfo* category) const;

 private:
  void Show(const QString& name, const std::function<void(TModuleInfo&)>& showIn);
  QList<TfrmCustomModule*> FramesWithPendingEdits() const;
  QList<TCategoryInfo*> categories_;
  QList<TModuleInfo*> modules_;
  TModuleInfo* active_ = nullptr;
};

// Case-insensitive comparison folding only A-Z / a-z.
bool SameTextAscii(const QString& a, const QString& b);

// The single registry, created on first use.
TModuleInfoManager& ModuleInfoManager();
// Frees the single registry (program end; the next ModuleInfoManager() makes a new one).
void FreeModuleInfoManager();
int CategoryIndex(const TCategoryInfo* category);

// Self-registration from a module's own source file, at a fixed priority so the order across
// translation units is explicit (GCC/Clang init_priority; lower runs first).
struct TModuleRegistrar {
  explicit TModuleRegistrar(void (*registerFn)()) { registerFn(); }
};
#define CORVANDEL_REGISTER_MODULE(priority, fn) \
  static TModuleRegistrar moduleRegistrar_##priority __attribute__((init_priority(priority))) (fn)
