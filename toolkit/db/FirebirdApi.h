#pragma once
// Private to the data layer: access to Firebird's OO API, the one place where an engine status
// becomes a DatabaseError, and small holders that release Firebird interfaces. A holder owns
// the interface it holds.

#include <firebird/Interface.h>

#include <QString>
#include <utility>

namespace fb {

Firebird::IMaster* Master();
Firebird::IUtil* Util();

// A status vector for one call. Check() throws when the call failed.
class Status {
 public:
  Status();
  ~Status();
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;

  Firebird::CheckStatusWrapper* operator&() { return &wrapper_; }
  Firebird::CheckStatusWrapper* get() { return &wrapper_; }
  bool Failed() const;
  // Raises DatabaseError with the engine's text (a Spanish sentence in front for the cases a
  // user must understand) when the last call failed; clears the status otherwise.
  void Check();
  // Whether the failed status carries this engine error code.
  bool Has(long code) const;

 private:
  Firebird::IStatus* raw_;
  Firebird::CheckStatusWrapper wrapper_;
};

// Holds one reference to a Firebird interface and releases it when destroyed.
template <typename T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* p) : p_(p) {}
  ~Ref() { reset(); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T* release() { return std::exchange(p_, nullptr); }
  void reset(T* p = nullptr) {
    if (p_) p_->release();
    p_ = p;
  }

 private:
  T* p_ = nullptr;
};

// The engine's text for a failed status, without any Spanish sentence.
QString EngineText(Firebird::IStatus* status);

}  // namespace fb
