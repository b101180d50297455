#!/usr/bin/env bash
# Times the program itself as a user meets it, on a large EMPLOYEE: Ultimo in the employee
# browser, then Modificar on that last employee, a new first name and Guardar in the record
# module, Volver, and the browser left alone for a while (its counter counts again then). Each
# figure is the time from the key until the program is idle again (its threads' CPU time grows
# no more than while nobody touches it), with the CPU time it used, its resident memory afterwards and the longest stall of its event loop in
# that step (the program's own probe, CORVANDEL_STALL_LOG; "-" when none passed 50 ms). Given
# the raw_fetch tool, each time is also shown as a ratio to the raw fetch of every row. Through
# a server (DATABASE as host/port:path, ISC_PASSWORD set), SERVER_PID=the server's process adds
# the server's CPU time in each step.
#   program_timing.sh CORVANDEL DATABASE [RAW_FETCH]
source "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_init "$1"
artifacts="${E2E_ARTIFACTS:-$E2E_DIR}"
mkdir -p "$artifacts"
# A new first name for each run, so that the save writes something.
new_name="Ultima$(date +%H%M%S)"
database="$2"
raw_fetch="${3:-}"
case "$database" in
  *:*) ;;  # through a server
  *)
    [ -f "$database" ] || e2e_fail "no database at $database"
    database=$(realpath "$database")  # the program runs in a folder of its own
    ;;
esac
printf '[CONEXION]\nDATABASENAME=%s\n' "$database" >"$E2E_INI"
raw_ms=""
if [ -n "$raw_fetch" ]; then
  # Before the program holds the file (the embedded engine keeps it to one process).
  raw_ms=$("$raw_fetch" "$database") || e2e_fail "raw fetch failed"
  printf '%-34s %6.0f ms\n' "Raw fetch of every row" "$raw_ms"
fi
export CORVANDEL_STALL_LOG="$E2E_DIR/stalls.log"
: >"$CORVANDEL_STALL_LOG"
stall_lines() { wc -l <"$CORVANDEL_STALL_LOG"; }
# The longest stall written after line $1.
longest_stall() {
  tail -n +"$(($1 + 1))" "$CORVANDEL_STALL_LOG" | awk -F'\t' '$2 > m {m = $2} END {print (m ? m " ms" : "-")}'
}

# CPU time of every thread of a process, in nanoseconds (the scheduler's own count, finer
# than the clock ticks of /proc/PID/stat). Bash builtins only, so that polling costs little.
cpu_ns() {
  local total=0 used _ file
  for file in /proc/"${1:-$E2E_PID}"/task/*/schedstat; do
    read -r used _ <"$file" 2>/dev/null && total=$((total + used))
  done
  echo "$total"
}
now_us() { echo "${EPOCHREALTIME/./}"; }
resident_mib() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$E2E_PID/status"; }
exec {pause_fd}<> <(:)
pause() { read -r -t "$1" -u "$pause_fd" _ || true; }

# What the program uses while nobody touches it (the status bar's clock repaints every second):
# the largest CPU time of one 20 ms poll over 1.2 s. A poll above twice that, and above 1 ms, is
# the program at work.
busy_above() {
  local i last now most=0
  last=$(cpu_ns)
  for i in $(seq 60); do
    pause 0.02
    now=$(cpu_ns)
    [ $((now - last)) -gt "$most" ] && most=$((now - last))
    last=$now
  done
  echo $((most * 2 > 1000000 ? most * 2 : 1000000))
}

# Sends the keys (none: only watches), then waits until the program is idle: 25 polls of 20 ms
# in a row without work, and TIMED_WATCH seconds at least. The time is from the keys to the
# last poll with work.
#   timed LABEL [KEY...]
timed() {
  local label="$1" threshold start end before after last now quiet=0 ratio="" seen
  shift
  if [ "${TIMED_FOCUS:-1}" = 1 ] && [ "$(xdotool getwindowfocus 2>/dev/null)" != "$MAIN" ]; then
    xdotool windowfocus --sync "$MAIN" 2>/dev/null || xdotool windowfocus "$MAIN"
  fi
  threshold=$(busy_above)
  seen=$(stall_lines)
  local server_before=0 server=""
  [ -n "${SERVER_PID:-}" ] && server_before=$(cpu_ns "$SERVER_PID")
  before=$(cpu_ns)
  start=$(now_us)
  end=$start
  [ $# -gt 0 ] && { xdotool key --delay 20 "$@" || e2e_fail "keys $* not sent"; }
  last=$(cpu_ns)
  [ $((last - before)) -gt "$threshold" ] && end=$(now_us)
  local until=$((start + ${TIMED_WATCH:-0} * 1000000))
  while [ "$quiet" -lt 25 ] || [ "$(now_us)" -lt "$until" ]; do
    pause 0.02
    now=$(cpu_ns)
    if [ $((now - last)) -gt "$threshold" ]; then
      quiet=0
      end=$(now_us)
    else
      quiet=$((quiet + 1))
    fi
    last=$now
  done
  after=$(cpu_ns)
  [ -n "${SERVER_PID:-}" ] &&
    server=", server cpu $((($(cpu_ns "$SERVER_PID") - server_before) / 1000000)) ms"
  local ms=$(((end - start) / 1000))
  [ -n "$raw_ms" ] && ratio=$(awk -v a="$ms" -v b="$raw_ms" 'BEGIN {printf " (%.3f x raw)", a / b}')
  printf '%-34s until idle %6d ms%s, longest stall %s, cpu %5d ms%s, resident %s MiB\n' \
    "$label" "$ms" "$ratio" "$(longest_stall "$seen")" "$(((after - before) / 1000000))" \
    "$server" "$(resident_mib)"
}

e2e_start_xvfb 1024 768
e2e_start_window_manager
e2e_start_app
MAIN=$(e2e_wait_window " - Help( |$)")
sleep 1
# Each step is checked to have happened before the next: a key lost under load would time
# nothing.
# What this measure gives for a key the program does nothing with: its floor (sending the key
# and noticing the program's work take time of their own).
timed "A lone Shift (the floor)" shift
e2e_open_popup "$MAIN" e2e_key "$MAIN" alt+t
TIMED_FOCUS=0 timed "Employee browser opened" e
e2e_wait_caption "$MAIN" " - Employee( |$)"
timed "Ultimo" alt+l
e2e_screenshot "$artifacts/timing_last.png"
timed "Modificar (record module)" alt+m
e2e_key "$MAIN" Return ctrl+a
xdotool type --delay 60 "$new_name"
e2e_key "$MAIN" Return
timed "Guardar" alt+g
timed "Volver" alt+v
e2e_wait_caption "$MAIN" " - Employee( |$)"
# The counter counts again in the background once the browser has been shown a while.
TIMED_WATCH=10 timed "Browser left alone 10 s"
e2e_screenshot "$artifacts/timing_back.png"
e2e_close_main_window "$MAIN"
e2e_expect_exit "$E2E_PID" 0
# Each stall with its step, for a closer look.
cp "$CORVANDEL_STALL_LOG" "$artifacts/timing_stalls.log"
saved=$(printf 'set heading off;\nselect FIRSTNAME from EMPLOYEE where EMPNO = (select max(EMPNO) from EMPLOYEE);\n' |
  isql-fb -q -u SYSDBA "$database" 2>&1 | sed -e 's/[[:space:]]*$//' -e '/^$/d')
[ "$saved" = "$new_name" ] || e2e_fail "the last employee's first name is '$saved', not the saved '$new_name'"
echo "Saved: the last employee's first name is now '$saved'"
