#!/usr/bin/env bash
# Times the program itself as a user meets it, on a large EMPLOYEE: Ultimo in the employee
# browser, then Modificar on that last employee and Guardar in the record module. Each figure is
# the time from the key until the program is idle again (its CPU time stops growing), with the
# CPU time it used and its resident memory afterwards.
#   program_timing.sh CORVANDEL DATABASE.fdb
source "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_init "$1"
database="$2"
[ -f "$database" ] || e2e_fail "no database at $database"
printf '[CONEXION]\nDATABASENAME=%s\n' "$database" >"$E2E_INI"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$E2E_PID/stat"; }
resident_mib() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$E2E_PID/status"; }
# Sends the keys, then waits until the CPU time stays the same for half a second.
timed() {
  local label="$1" start end before after last same=0
  shift
  xdotool windowfocus --sync "$MAIN" 2>/dev/null || xdotool windowfocus "$MAIN"
  sleep 0.3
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
  printf '%-34s until idle %6.0f ms, cpu %5d ms, resident %s MiB\n' "$label" \
    "$(((end - start) / 1000000))" "$(((after - before) * 1000 / $(getconf CLK_TCK)))" \
    "$(resident_mib)"
}

e2e_start_xvfb 1024 768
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
