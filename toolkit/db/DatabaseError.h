#pragma once
// Errors raised by the data layer: a Spanish sentence as the message; for errors of the
// engine, the engine's own status text as the details.

#include "toolkit/core/Exception.h"

class DatabaseError : public Exception {
 public:
  using Exception::Exception;
  const char* kind() const noexcept override { return "DatabaseError"; }
};
