#!/usr/bin/env bash
# Sets up, builds and runs the dataset benchmark: our data layer against the raw Firebird API and
# Qt's SQL model, on a database of a million generated employees (created when missing).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/scripts/setup.sh"
BUILD="$ROOT/build/bench"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANDEL_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target dataset_bench make_sample_db

# A user's database: the primary key and BYNAME are its only indexes, and the last names share
# a long beginning.
database="$BUILD/bench-employees-named-indexes.fdb"
if [ ! -f "$database" ]; then
  echo "Creating the benchmark database $database (1,000,000 employees; takes a while)"
  # Built under another name first, so an interrupted run leaves no half-filled database behind.
  rm -f "$database.part"
  "$BUILD/tools/make_sample_db" "$database.part" --employees 1000000 --named-indexes-only \
    --shared-name-prefix
  mv "$database.part" "$database"
fi

echo "== In the default environment (TZ unset)"
env -u TZ "$BUILD/bench/dataset_bench" "$database"
# The program pins TZ to /etc/localtime at start-up, so local-time conversions stop checking
# that file for every timestamp; this run measures all three contenders that way.
echo
echo "== With TZ pinned to /etc/localtime, as the program runs"
TZ=:/etc/localtime "$BUILD/bench/dataset_bench" "$database"
