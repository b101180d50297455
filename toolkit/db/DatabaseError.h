#pragma once
// Errors raised by the data layer: the engine's status text, with a Spanish sentence in front
// for the cases a user must understand (lock conflict, duplicate key, value too long).

#include "toolkit/core/Exception.h"

class DatabaseError : public Exception {
 public:
  using Exception::Exception;
  const char* kind() const noexcept override { return "DatabaseError"; }
};
