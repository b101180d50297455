#pragma once
// The application's default error display, and the guard that every entry point called by Qt
// (slots, event handlers, timers, the action hook) runs its body through, so that no exception
// ever crosses Qt's event loop.

#include <QString>
#include <exception>

#include "toolkit/core/Exception.h"

// The message as the error box shows it: long values shortened (ShortenLongValues), then "."
// appended when its last character sorts after ".".
QString ErrorBoxText(const QString& message);

// The text with every run of more than 100 characters without a blank (a 5,000-digit number,
// a value pasted without spaces) cut to its first and last 45 around "…", and a text still
// over 1,500 characters cut the same way in its middle: the sentence around a value, and the
// value's two ends, stay, and the box stays narrower and lower than any screen.
QString ShortenLongValues(const QString& text);

// A modal box captioned with the application title, error icon, one OK button; details (an
// engine's own text), when given, behind the box's details button, and there too the whole
// message when the box shows it shortened.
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
