#pragma once
// The single-instance lock: an exclusive flock on a lock file named after the lock, in a folder
// that only this user can write. Owns the lock file's descriptor; the lock lasts until the
// object (or the process) ends.
//
// Nobody else can make a start report "already running": the folder must be the user's own,
// a real folder (not a link) with no access for group or others, and the lock file the user's
// own regular file. When no such folder or file can be had, the program starts without
// single-instance protection (Unavailable).

#include <QString>

class SingleInstanceLock {
 public:
  enum class Outcome { Acquired, AlreadyRunning, Unavailable };

  explicit SingleInstanceLock(const QString& name);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  Outcome outcome() const { return outcome_; }
  // $XDG_RUNTIME_DIR when it is such a folder, otherwise <temp>/corvandel-<uid> ($TMPDIR or
  // /tmp), made 0700 when missing; empty when neither is safe.
  static QString LockFolder();

 private:
  int fd_ = -1;
  Outcome outcome_ = Outcome::Unavailable;
};
