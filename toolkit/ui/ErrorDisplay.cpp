#include "toolkit/ui/ErrorDisplay.h"

#include <QApplication>

#include "toolkit/ui/Dialogs.h"

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

void ShowErrorMessage(const QString& message, const QString& details) {
  try {
    MessageRequest request;
    request.caption = QGuiApplication::applicationDisplayName();
    request.text = ErrorBoxText(message);
    request.details = details;
    request.icon = DialogIcon::Error;
    request.buttons = {OkButton()};
    request.parent = QApplication::activeWindow();
    CurrentDialogs().Message(request);
  } catch (...) {
    // Nothing may escape the error display itself.
  }
}
