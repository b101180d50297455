#pragma once
// Errors raised by the data layer: a Spanish sentence as the message; for errors of the
// engine, the engine's own status text as the details.

#include "toolkit/core/Exception.h"

class DatabaseError : public Exception {
 public:
  using Exception::Exception;
  const char* kind() const noexcept override { return "DatabaseError"; }
};

// A connection the program closed itself because its server did not answer a call in time (or
// a cancel): the user waited already, so the action is not run again on a new connection.
class ServerNotAnswering : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};
