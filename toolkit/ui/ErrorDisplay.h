#pragma once
// The application's default error display, and the guard that every entry point called by Qt
// (slots, event handlers, timers, the action hook) runs its body through, so that no exception
// ever crosses Qt's event loop.

#include <QString>
#include <exception>

#include "toolkit/core/Exception.h"

// The message as the error box shows it: "." appended when its last character sorts after ".".
QString ErrorBoxText(const QString& message);

// A modal box captioned with the application title, error icon, one OK button; details (an
// engine's own text), when given, behind the box's details button.
void ShowErrorMessage(const QString& message, const QString& details = QString());

// Runs body; an Exception or std::exception escaping it goes to ShowErrorMessage (a
// SilentAbort to nobody).
// Returns false when an error was shown.
template <class Body>
bool RunGuarded(Body&& body) noexcept {
  try {
    body();
    return true;
  } catch (const SilentAbort&) {
    // The user was asked already and chose to stop.
  } catch (const Exception& e) {
    ShowErrorMessage(e.message(), e.details());
  } catch (const std::exception& e) {
    ShowErrorMessage(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ShowErrorMessage(QStringLiteral("Error desconocido"));
  }
  return false;
}
