#pragma once
// Private to the data layer: access to Firebird's OO API, the one place where an engine status
// becomes a DatabaseError, and the holder of Firebird interfaces. A holder owns the interface
// it holds.

#include <firebird/Interface.h>

#include <QString>
#include <utility>

namespace fb {

Firebird::IMaster* Master();
Firebird::IUtil* Util();

// How many times a call found its connection gone (the server stopped, the network cut);
// connections look at it to notice that they may need connecting again.
unsigned ConnectionLosses();
// Counts a connection found gone by other means than a call's status (closed under a call).
void NoteConnectionLoss();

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
  // Raises DatabaseError when the last call failed: a Spanish sentence for the cause as its
  // message, the engine's text as its details. Clears the status otherwise.
  void Check();
  // Whether the failed status carries this engine error code.
  bool Has(long code) const;
  // Whether the call found its connection gone.
  bool ConnectionLost() const;

 private:
  QString Sentence() const;

  Firebird::IStatus* raw_;
  Firebird::CheckStatusWrapper wrapper_;
};

// Holds one Firebird interface and frees it when destroyed: reference-counted interfaces are
// released (Ref), the few that are owned outright, such as parameter builders, are disposed
// (Disposable).
template <typename T, typename Free>
class Holder {
 public:
  Holder() = default;
  explicit Holder(T* p) : p_(p) {}
  ~Holder() { reset(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  Holder(Holder&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Holder& operator=(Holder&& o) noexcept {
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
    if (p_) Free()(p_);
    p_ = p;
  }

 private:
  T* p_ = nullptr;
};

struct ReleaseInterface {
  template <typename T>
  void operator()(T* p) const {
    p->release();
  }
};
struct DisposeInterface {
  template <typename T>
  void operator()(T* p) const {
    p->dispose();
  }
};

template <typename T>
using Ref = Holder<T, ReleaseInterface>;
template <typename T>
using Disposable = Holder<T, DisposeInterface>;

// Closes a cursor and lets go of it: a successful close frees the result set itself, after a
// failed one it is released. The status tells how the close went.
inline void CloseResultSet(Ref<Firebird::IResultSet>& cursor, Status& status) noexcept {
  if (!cursor) return;
  cursor->close(&status);
  if (!status.Failed()) cursor.release();
  cursor.reset();
}

// The engine's text for a failed status, without any Spanish sentence.
QString EngineText(Firebird::IStatus* status);

}  // namespace fb
