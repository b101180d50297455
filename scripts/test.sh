#!/usr/bin/env bash
# Sets up, builds and runs every test: formatting check, the full suite (unit and end-to-end),
# then the unit suites again under AddressSanitizer and UndefinedBehaviorSanitizer, and last
# the Debian package: built, checked, and (as root) installed, run and removed again.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/scripts/setup.sh"

echo "== Formatting"
cd "$ROOT"
mapfile -t sources < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h')
clang-format --dry-run --Werror "${sources[@]}"

echo "== Build and test"
BUILD="$ROOT/build/test"
configure_and_build "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANDEL_WERROR=ON
ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure --timeout 900

echo "== Sanitizers"
ASAN_BUILD="$ROOT/build/asan"
configure_and_build "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=Debug -DCORVANDEL_WERROR=ON \
  -DCORVANDEL_SANITIZE=ON -DCORVANDEL_BENCH=OFF
# intercept_tls_get_addr=0: the leak checker's tracking of the thread-local blocks of libraries
# loaded at run time (the Firebird engine's) misreads some block headers, depending on where
# they land in the heap, and then crashes scanning a bogus range at exit (google/sanitizers
# issue 1322). Without it those blocks are not scanned; they belong to suppressed libraries.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_odr_violation=0:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$ROOT/tests/sanitizers/ubsan.supp"
ctest --test-dir "$ASAN_BUILD" -j "$JOBS" --output-on-failure --timeout 900 -E '^e2e_'

echo "== Debian package"
# Last, since as root it installs the package on this machine (and removes it again).
bash "$ROOT/scripts/package.sh"
deb="$(ls "$ROOT"/build/deb/corvandel_*.deb)"
bash "$ROOT/tests/package/check_package.sh" "$deb" "$ROOT"
bash "$ROOT/tests/package/install_package.sh" "$deb"
