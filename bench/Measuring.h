#pragma once
// Small measuring helpers: a stopwatch and the process's resident memory. Own nothing.

#include <QtGlobal>
#include <chrono>

class Stopwatch {
 public:
  Stopwatch() : start_(std::chrono::steady_clock::now()) {}
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// VmRSS of this process from /proc/self/status, in bytes (-1 when it cannot be read).
qint64 ResidentBytes();
