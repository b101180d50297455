/*
 * Takes the user's place in dialogs: a request is logged in its own list and in order, then
 * answered from the queue for its kind. The constructor passes this object to SetDialogs and the
 * destructor passes nullptr.
 */
#include "tests/support/ScriptedDialogs.h"

ScriptedDialogs::ScriptedDialogs() {
  SetDialogs(this);
}

ScriptedDialogs::~ScriptedDialogs() {
  SetDialogs(nullptr);
}

DialogButton ScriptedDialogs::Message(const MessageRequest& request) {
  messages.append(request);
  order.append(QStringLiteral("message"));
  // Called after logging and before the queue is read, so the callback can still queue the answer
  // returned below.
  if (onMessage) onMessage(request);
  if (!messageAnswers.isEmpty()) return messageAnswers.dequeue();
  return request.defaultButton;
}

std::optional<QString> ScriptedDialogs::OpenFile(const OpenFileRequest& request) {
  fileRequests.append(request);
  order.append(QStringLiteral("file"));
  // A queued std::nullopt cancels this dialog and leaves later answers in place.
  if (!fileAnswers.isEmpty()) return fileAnswers.dequeue();
  return std::nullopt;
}

std::optional<LoginAnswer> ScriptedDialogs::Login(const LoginRequest& request) {
  loginRequests.append(request);
  order.append(QStringLiteral("login"));
  if (!loginAnswers.isEmpty()) return loginAnswers.dequeue();
  return std::nullopt;
}

std::optional<QString> ScriptedDialogs::SaveFile(const SaveFileRequest& request) {
  saveRequests.append(request);
  order.append(QStringLiteral("save"));
  if (onSaveFile) onSaveFile(request);
  if (!saveAnswers.isEmpty()) return saveAnswers.dequeue();
  return std::nullopt;
}
