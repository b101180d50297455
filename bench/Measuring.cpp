/*
 * Reads /proc/self/status line by line up to the VmRSS entry, which ties the figure to Linux.
 */
#include "bench/Measuring.h"

#include <cstdio>
#include <cstring>

qint64 ResidentBytes() {
  std::FILE* file = std::fopen("/proc/self/status", "r");
  if (file == nullptr) return -1;
  char line[256];
  long long kilobytes = -1;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strncmp(line, "VmRSS:", 6) == 0) {
      std::sscanf(line + 6, "%lld", &kilobytes);
      break;
    }
  }
  std::fclose(file);
  // The entry counts in kB: 2048 becomes 2097152 bytes.
  return kilobytes < 0 ? -1 : kilobytes * 1024;
}
