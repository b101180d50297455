#!/usr/bin/env bash
# Sets up, builds and runs the dataset benchmark: our data layer against the raw Firebird API and
# Qt's SQL model, on a database of a million generated employees (created when missing).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/scripts/setup.sh"
BUILD="$ROOT/build/bench"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANDEL_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target dataset_bench make_sample_db

database="$BUILD/bench-employees.fdb"
if [ ! -f "$database" ]; then
  echo "Creating the benchmark database $database (1,000,000 employees; takes a while)"
  # Built under another name first, so an interrupted run leaves no half-filled database behind.
  rm -f "$database.part"
  "$BUILD/tools/make_sample_db" "$database.part" --employees 1000000
  mv "$database.part" "$database"
fi

"$BUILD/bench/dataset_bench" "$database"
