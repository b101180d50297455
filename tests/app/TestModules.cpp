/*
 * Gives tests three module behaviours to provoke: reported pending changes, an action that counts
 * its runs, and a set-up step that throws. The flag and the counter are static, so they carry over
 * from one frame to the next.
 */
#include "tests/app/TestModules.h"

#include "framework/dmActions.h"
#include "toolkit/core/Exception.h"

bool TestFrame::pendingChanges = false;
int TestFrame::altaRuns = 0;

TestFrame::TestFrame() = default;

void AltaFrame::BindActions() {
  TestFrame::BindActions();
  AddActionBinding(AppActions()->ActionByIndex(kAcAlta), [](QObject*) { ++altaRuns; });
}

void AltaFrame::UpdateActionStates() {
  TestFrame::UpdateActionStates();
  AppActions()->ActionByIndex(kAcAlta)->setEnabled(true);
}

void FailingFrame::AfterCreate() {
  throw Exception(QStringLiteral("No se pudo abrir"));
}
