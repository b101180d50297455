#pragma once
// Module frames for the main window's tests: each one records what happened to it. Owned by the
// registry like any module frame.

#include <QString>

#include "framework/CustomModule.h"

class TestFrame : public TfrmCustomModule {
  Q_OBJECT
 public:
  TestFrame();
  // Set by a test: the next frames report pending changes / bind acAlta.
  static bool pendingChanges;
  static int altaRuns;

  bool HasPendingChanges() override { return pendingChanges; }
};

// Binds acAlta and keeps it enabled.
class AltaFrame : public TestFrame {
  Q_OBJECT
 public:
  void BindActions() override;
  void UpdateActionStates() override;
};

// Its set-up fails, as a module's would when its data cannot be opened.
class FailingFrame : public TestFrame {
  Q_OBJECT
 protected:
  void AfterCreate() override;
};
