#pragma once
// The single-instance lock: an exclusive flock on a lock file named after the lock, in the
// logon's runtime folder. Owns the lock file's descriptor; the lock lasts until the object (or
// the process) ends.

#include <QString>

class SingleInstanceLock {
 public:
  enum class Outcome { Acquired, AlreadyRunning, Unavailable };

  explicit SingleInstanceLock(const QString& name);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  Outcome outcome() const { return outcome_; }
  // $XDG_RUNTIME_DIR/<name>.lock, or /tmp/<name>-<uid>.lock when that variable is unset.
  static QString LockFilePath(const QString& name);

 private:
  int fd_ = -1;
  Outcome outcome_ = Outcome::Unavailable;
};
