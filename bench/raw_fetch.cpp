// The raw fetch of every EMPLOYEE row through Firebird's OO API, the yardstick of
// program_timing.sh: prints the best of three runs in milliseconds.
//   raw_fetch DATABASE.fdb

#include <chrono>
#include <cstdio>
#include <exception>

#include "bench/Contender.h"
#include "bench/RawFirebird.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: raw_fetch DATABASE.fdb\n");
    return 2;
  }
  try {
    RawSession session(argv[1]);
    RawCursor cursor(session, kEmployeeQuery);
    double best = 0;
    for (int run = 0; run < 3; ++run) {
      const auto start = std::chrono::steady_clock::now();
      cursor.Execute();
      while (!cursor.AtEnd()) cursor.Fetch(4096);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      cursor.ReleaseRows();
      if (run == 0 || ms < best) best = ms;
    }
    std::printf("%.0f\n", best);
  } catch (const Firebird::FbException& e) {
    std::fprintf(stderr, "raw_fetch: %s\n", RawErrorText(e).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "raw_fetch: %s\n", e.what());
    return 1;
  }
  return 0;
}
