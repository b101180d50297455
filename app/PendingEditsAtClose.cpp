/*
 * Asks what to do with unposted edits and turns the answer into whether closing may go on. An
 * error raised while saving leaves the question without an answer and passes to the caller. The
 * session-end path reuses the question, but only when edits are pending and interaction is
 * allowed.
 */
#include "app/PendingEditsAtClose.h"

#include <QCoreApplication>
#include <QSessionManager>

#include "framework/Modules.h"
#include "toolkit/ui/Dialogs.h"
#include "toolkit/ui/ErrorDisplay.h"

bool SettlePendingEditsBeforeClose(QWidget* parent) {
  TModuleInfoManager& registry = ModuleInfoManager();
  if (!registry.HasPendingEdits()) return true;
  MessageRequest question;
  question.caption = QCoreApplication::applicationName();
  question.text = QStringLiteral("¿Deseas grabar los cambios?");
  question.icon = DialogIcon::Question;
  question.buttons = {{DialogButton::Yes, QStringLiteral("&Sí")},
                      {DialogButton::No, QStringLiteral("&No")},
                      {DialogButton::Cancel, QStringLiteral("Cancelar")}};
  question.defaultButton = DialogButton::Yes;
  question.parent = parent;
  switch (CurrentDialogs().Message(question)) {
    case DialogButton::Yes:
      registry.PostPendingEdits();
      return true;
    case DialogButton::No:
      registry.DiscardPendingEdits();
      return true;
    default:
      return false;
  }
}

void SettlePendingEditsAtSessionEnd(QSessionManager& manager, QWidget* parent) {
  if (!ModuleInfoManager().HasPendingEdits() || !manager.allowsInteraction()) return;
  // Stays false when saving raises an error, so the session end is then cancelled as for Cancelar.
  bool mayEnd = false;
  RunGuarded([&] { mayEnd = SettlePendingEditsBeforeClose(parent); });
  if (!mayEnd) manager.cancel();
  manager.release();
}
