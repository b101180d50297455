#pragma once
// The general error type of the program: an exception that carries a Spanish message, and
// optionally the technical text behind it (an engine's own words) for the curious.
// Owns nothing but its texts.

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
 public:
  explicit Exception(QString message, QString details = QString())
      : message_(std::move(message)),
        details_(std::move(details)),
        utf8_((details_.isEmpty() ? message_ : message_ + QLatin1Char('\n') + details_).toUtf8()) {}

  const QString& message() const noexcept { return message_; }
  // The technical text; empty when the message says it all.
  const QString& details() const noexcept { return details_; }
  // The error's kind as the start-up error report names it.
  virtual const char* kind() const noexcept { return "Exception"; }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QString details_;
  QByteArray utf8_;
};

// Ends what the user started, after the user was already asked and chose to stop: the error
// display shows nothing for it.
class SilentAbort : public Exception {
 public:
  SilentAbort() : Exception(QString()) {}
  const char* kind() const noexcept override { return "SilentAbort"; }
};
