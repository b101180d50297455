#pragma once
// Private to the data layer: a value's bytes read from and written into a message as they lie
// (the message need not be aligned), and the powers of ten that scale a numeric column.

#include <cmath>
#include <cstring>

namespace fb {

template <typename T>
inline T Read(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
inline void Write(char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

inline double Power10(int n) {
  return std::pow(10.0, n);
}

}  // namespace fb
