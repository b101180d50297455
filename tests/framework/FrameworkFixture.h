#pragma once
// Test fixture pieces shared by the framework tests: a linked actions data module and
// frames that log what the registry and the actions ask of them. Owns what it creates.

#include <QStringList>
#include <memory>

#include "framework/ActionManager.h"
#include "framework/CustomModule.h"
#include "framework/Modules.h"
#include "framework/dmActions.h"

// What the logging frames did, in order ("Create Help", "ShowBoundActions Help", ...).
struct FrameLog {
  static QStringList& Entries();
  static int& Alive();  // frames constructed and not yet destroyed
  static void Reset();
};

// A frame that logs every call the registry makes. Its name comes from a template tag so that
// each test module class can be instantiated by a captureless factory.
class LoggingFrame : public TfrmCustomModule {
 public:
  explicit LoggingFrame(QString tag);
  ~LoggingFrame() override;

  void SetParams(const TModuleParams& params) override;
  void CreateWithParams(const TModuleParams& params) override;
  bool HasPendingChanges() override { return pending; }
  void UpdateActionStates() override;
  void ShowBoundActions() override;

  bool pending = false;
  QString tag;

 protected:
  void BindActions() override;
  void AfterCreate() override;
};

template <const char* Tag>
class TaggedFrame : public LoggingFrame {
 public:
  TaggedFrame() : LoggingFrame(QString::fromLatin1(Tag)) {}
};

// A frame whose set-up fails after the widget was built.
class FailingFrame : public LoggingFrame {
 public:
  FailingFrame() : LoggingFrame(QStringLiteral("Failing")) {}

 protected:
  void AfterCreate() override;
};

// The actions data module linked to a manager with the nine stock actions, installed as
// AppActions(); a fresh registry. Destroys all of it, registry first.
class LinkedActions {
 public:
  LinkedActions();
  ~LinkedActions();
  TdmAppActions* actions = nullptr;
  TActionManager* manager = nullptr;
  QAction* Action(int index) const { return manager->ActionByIndex(index); }
};
