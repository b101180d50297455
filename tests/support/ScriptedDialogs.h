#pragma once
// A Dialogs implementation for tests: records every request and answers from a queue the test
// fills. Installs itself on construction and restores the real dialogs on destruction.

#include <QList>
#include <QQueue>
#include <functional>

#include "toolkit/ui/Dialogs.h"

class ScriptedDialogs final : public Dialogs {
 public:
  ScriptedDialogs();
  ~ScriptedDialogs() override;

  // Queued answers, used in order; with the queue empty a message box answers its default
  // button and the file dialogs are cancelled.
  void QueueMessageAnswer(DialogButton answer) { messageAnswers.enqueue(answer); }
  void QueueOpenFileAnswer(std::optional<QString> path) { fileAnswers.enqueue(path); }
  // With none queued the login dialog is cancelled.
  void QueueLoginAnswer(std::optional<LoginAnswer> answer) { loginAnswers.enqueue(answer); }
  void QueueSaveFileAnswer(std::optional<QString> path) { saveAnswers.enqueue(path); }
  // Runs while a message box is "shown" (for checks of what the program does meanwhile).
  std::function<void(const MessageRequest&)> onMessage;
  // Runs while the save-file dialog is "shown".
  std::function<void(const SaveFileRequest&)> onSaveFile;

  DialogButton Message(const MessageRequest& request) override;
  std::optional<QString> OpenFile(const OpenFileRequest& request) override;
  std::optional<LoginAnswer> Login(const LoginRequest& request) override;
  std::optional<QString> SaveFile(const SaveFileRequest& request) override;

  QList<MessageRequest> messages;
  QList<OpenFileRequest> fileRequests;
  QList<LoginRequest> loginRequests;
  QList<SaveFileRequest> saveRequests;
  // Dialogs in the order they were asked: "message" / "file" / "login" / "save".
  QStringList order;

 private:
  QQueue<DialogButton> messageAnswers;
  QQueue<std::optional<QString>> fileAnswers;
  QQueue<std::optional<LoginAnswer>> loginAnswers;
  QQueue<std::optional<QString>> saveAnswers;
  Dialogs* previous_ = nullptr;
};
