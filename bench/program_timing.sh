#!/usr/bin/env bash
# Times the program itself as a user meets it, on a large EMPLOYEE: Ultimo in the employee
# browser, then Modificar on that last employee and Guardar in the record module. Each figure is
# the time from the key until the program is idle again (its CPU time stops growing), with the
# CPU time it used, its resident memory afterwards and the longest stall of its event loop in
# that step (the program's own probe, CORVANDEL_STALL_LOG; "-" when none passed 50 ms). Given
# the raw_fetch tool, each time is also shown as a ratio to the raw fetch of every row. Through
# a server (DATABASE as host/port:path, ISC_PASSWORD set), SERVER_PID=the server's process adds
# the server's CPU time in each step.
#   program_timing.sh CORVANDEL DATABASE [RAW_FETCH]
source "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_init "$1"
database="$2"
raw_fetch="${3:-}"
case "$database" in
  *:*) ;;  # through a server
  *) [ -f "$database" ] || e2e_fail "no database at $database" ;;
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

cpu_ticks() { awk '{print $14 + $15}' "/proc/${1:-$E2E_PID}/stat"; }
resident_mib() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$E2E_PID/status"; }
# Sends the keys, then waits until the CPU time stays the same for half a second.
timed() {
  local label="$1" start end before after last same=0 seen ratio=""
  shift
  xdotool windowfocus --sync "$MAIN" 2>/dev/null || xdotool windowfocus "$MAIN"
  sleep 0.3
  seen=$(stall_lines)
  local server_before=0 server=""
  [ -n "${SERVER_PID:-}" ] && server_before=$(cpu_ticks "$SERVER_PID")
  before=$(cpu_ticks)
  start=$(date +%s%N)
  xdotool key --delay 100 "$@" || e2e_fail "keys $* not sent"
  last=$before
  end=$start
  # Polled every 20 ms: quiet for 25 polls in a row is idle.
  while [ "$same" -lt 25 ]; do
    sleep 0.02
    now=$(cpu_ticks)
    if [ "$now" = "$last" ]; then
      same=$((same + 1))
    else
      same=0
      last=$now
      end=$(date +%s%N)
    fi
  done
  after=$(cpu_ticks)
  [ -n "${SERVER_PID:-}" ] &&
    server=", server cpu $((($(cpu_ticks "$SERVER_PID") - server_before) * 1000 / $(getconf CLK_TCK))) ms"
  local ms=$(((end - start) / 1000000))
  [ -n "$raw_ms" ] && ratio=$(awk -v a="$ms" -v b="$raw_ms" 'BEGIN {printf " (%.3f x raw)", a / b}')
  printf '%-34s until idle %6.0f ms%s, longest stall %s, cpu %5d ms%s, resident %s MiB\n' \
    "$label" "$ms" "$ratio" "$(longest_stall "$seen")" \
    "$(((after - before) * 1000 / $(getconf CLK_TCK)))" "$server" "$(resident_mib)"
}

e2e_start_xvfb 1024 768
e2e_start_window_manager
e2e_start_app
MAIN=$(e2e_wait_window " - Help( |$)")
sleep 1
timed "Employee browser opened" alt+t e
timed "Ultimo" alt+l
e2e_screenshot "$(e2e_artifacts_dir)/timing_last.png"
timed "Modificar (record module)" alt+m
e2e_key "$MAIN" Return ctrl+a
xdotool type --delay 60 "Ultima"
e2e_key "$MAIN" Return
sleep 0.5
timed "Guardar" alt+g
timed "Volver" alt+v
e2e_screenshot "$(e2e_artifacts_dir)/timing_back.png"
e2e_close_main_window "$MAIN"
e2e_expect_exit "$E2E_PID" 0
