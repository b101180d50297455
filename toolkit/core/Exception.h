#pragma once
// The general error type of the program: an exception that carries a Spanish message.
// Owns nothing but its message.

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
 public:
  explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

  const QString& message() const noexcept { return message_; }
  // The error's kind as the start-up error report names it.
  virtual const char* kind() const noexcept { return "Exception"; }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QByteArray utf8_;
};

// Ends what the user started, after the user was already asked and chose to stop: the error
// display shows nothing for it.
class SilentAbort : public Exception {
 public:
  SilentAbort() : Exception(QString()) {}
  const char* kind() const noexcept override { return "SilentAbort"; }
};
