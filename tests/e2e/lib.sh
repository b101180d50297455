# Shared helpers for the end-to-end tests: they run the real corvandel in its own X server.
#
# Source this file, then:
#   e2e_init EXECUTABLE       Makes a private temp folder ($E2E_DIR) with a COPY of the
#                             executable ($E2E_APP), so the settings file beside it
#                             ($E2E_INI) belongs to this test alone, and a private
#                             XDG_RUNTIME_DIR ($E2E_RUNTIME) for the single-instance lock.
#                             Installs a trap that cleans everything up at exit.
#   e2e_start_xvfb W H        Starts Xvfb with one W x H screen on a free display
#                             (Xvfb -displayfd) and exports DISPLAY.
#   e2e_start_window_manager  Starts Debian's openbox on that display and waits until it
#                             manages windows.
#   e2e_start_app             Starts the copied program in the background; sets $E2E_PID
#                             (the last started copy). Output goes to $E2E_DIR/app-N.log.
#   e2e_wait_window PATTERN [SECONDS]
#                             Waits for a visible window whose name matches PATTERN (a
#                             regular expression, xdotool search --name) and prints its id.
#                             Fails after SECONDS (default 30).
#   e2e_wait_no_window PATTERN [SECONDS]
#                             Waits until no visible window's name matches PATTERN (a box
#                             or dialog has closed). Fails after SECONDS (default 30).
#   e2e_wait_caption WID REGEX [SECONDS]
#                             Waits until the window's name matches REGEX (grep -E).
#   e2e_wait_until SECONDS MESSAGE COMMAND...
#                             Runs COMMAND every 0.1 s until it succeeds; fails with
#                             MESSAGE after SECONDS.
#   e2e_mapped_windows PID    Prints how many windows of process PID are mapped (the main
#                             window, plus a popup menu or a box while one is up).
#   e2e_open_popup WID ACTION...
#                             Runs ACTION (e.g. e2e_key WID alt+t) and waits until one more
#                             window of the program behind WID is mapped: the popup menu.
#   e2e_key_switch WID KEY... e2e_key, then waits until the window's menu and action bar
#                             (its top 60 rows) look different: for keys that switch the
#                             page without changing the caption (Modificar, Cancelar, ...).
#                             The window must not be covered by another.
#   e2e_count_windows PATTERN Prints how many visible windows match PATTERN.
#   e2e_window_geometry WID   Prints "X Y WIDTH HEIGHT" of a window.
#   e2e_screenshot FILE       Saves the whole screen (import -window root) to FILE.
#   e2e_key WID KEY...        Focuses the window, waits until it has the focus, and sends
#                             the keys (xdotool key names: Return, Escape, alt+a, ...).
#   e2e_click WID X Y         Left click at X,Y inside the window.
#   e2e_close_main_window WID Closes the main window through its menu "Archivo" > "Salir"
#                             (a click on the first menu of the menu bar, then "s").
#   e2e_wait_exit PID [SECONDS]
#                             Waits for the process to end and sets $E2E_EXIT_CODE; fails
#                             (and kills it) after SECONDS (default 30).
#   e2e_expect_exit PID CODE  e2e_wait_exit, then fails unless the exit code is CODE.
#   e2e_fail MESSAGE          Prints the message and the program logs, then exits 1.
#   e2e_artifacts_dir         Prints (and creates) the folder for screenshots that outlive
#                             the test: $E2E_ARTIFACTS or /tmp/corvandel-e2e.
#
# Every helper fails the test (exit 1) on error, so scripts can stay linear.

set -u

E2E_DIR=""
E2E_APP=""
E2E_INI=""
E2E_RUNTIME=""
E2E_PID=""
E2E_EXIT_CODE=""
E2E_XVFB_PID=""
E2E_WM_PID=""
E2E_APP_PIDS=()

e2e_fail() {
  echo "FAIL: $*" >&2
  if [ -n "$E2E_DIR" ]; then
    for log in "$E2E_DIR"/app-*.log; do
      [ -s "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
    done
  fi
  exit 1
}

e2e_cleanup() {
  local pid
  for pid in "${E2E_APP_PIDS[@]}"; do
    kill -0 "$pid" 2>/dev/null && kill "$pid" 2>/dev/null
  done
  # A copy that ignores the request must not outlive the test.
  for pid in "${E2E_APP_PIDS[@]}"; do
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null
  done
  [ -n "$E2E_WM_PID" ] && kill "$E2E_WM_PID" 2>/dev/null
  [ -n "$E2E_XVFB_PID" ] && kill "$E2E_XVFB_PID" 2>/dev/null
  [ -n "$E2E_DIR" ] && rm -rf "$E2E_DIR"
  return 0
}

e2e_init() {
  local executable="$1"
  for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || e2e_fail "$tool is not installed"
  done
  [ -x "$executable" ] || e2e_fail "no executable at $executable"
  E2E_DIR="$(mktemp -d /tmp/corvandel-e2e.XXXXXX)"
  trap e2e_cleanup EXIT
  mkdir -p "$E2E_DIR/app" "$E2E_DIR/runtime"
  chmod 700 "$E2E_DIR/runtime"
  E2E_APP="$E2E_DIR/app/corvandel"
  cp "$executable" "$E2E_APP"
  E2E_INI="$E2E_DIR/app/corvandel.INI"
  E2E_RUNTIME="$E2E_DIR/runtime"
  # A private Firebird lock folder for the program and isql-fb of this test alone.
  export FIREBIRD_LOCK="$E2E_DIR/firebird-locks"
  mkdir -p "$FIREBIRD_LOCK"
}

e2e_start_xvfb() {
  local width="$1" height="$2" displayfile="$E2E_DIR/display" i
  : >"$displayfile"
  # -noreset: by default the server resets whenever its last client leaves (each xdotool or
  # xprop call here), and on a busy machine a client connecting during a reset is refused.
  Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset 3>"$displayfile" \
    >"$E2E_DIR/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  # Generous: on a loaded machine a server's start can take many seconds.
  for i in $(seq 600); do
    [ -s "$displayfile" ] && break
    sleep 0.1
  done
  [ -s "$displayfile" ] || e2e_fail "Xvfb did not start: $(cat "$E2E_DIR/xvfb.log")"
  export DISPLAY=":$(head -n1 "$displayfile")"
}

e2e_start_window_manager() {
  local i
  command -v openbox >/dev/null || e2e_fail "openbox is not installed"
  HOME="$E2E_DIR" openbox >"$E2E_DIR/openbox.log" 2>&1 &
  E2E_WM_PID=$!
  # A managing window manager sets _NET_SUPPORTING_WM_CHECK on the root window.
  for i in $(seq 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  e2e_fail "openbox did not start: $(cat "$E2E_DIR/openbox.log")"
}

e2e_start_app() {
  local n=$((${#E2E_APP_PIDS[@]} + 1))
  (cd "$E2E_DIR" && XDG_RUNTIME_DIR="$E2E_RUNTIME" QT_QPA_PLATFORM=xcb exec "$E2E_APP") \
    >"$E2E_DIR/app-$n.log" 2>&1 &
  E2E_PID=$!
  E2E_APP_PIDS+=("$E2E_PID")
}

e2e_wait_window() {
  local pattern="$1" seconds="${2:-30}" wid="" i
  for i in $(seq $((seconds * 10))); do
    wid="$(e2e_search_windows_ --name "$pattern" | head -n1)"
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || e2e_fail "no window named like '$pattern' within ${seconds}s"
  echo "$wid"
}

# The visible windows that xdotool search finds with these options. A search walks every
# window, and one that goes away meanwhile (a menu closing, a dialog being made) ends it with
# an X error and no answer: such a search is made again.
e2e_search_windows_() {
  local out attempt
  for attempt in 1 2 3 4 5; do
    out="$(xdotool search --onlyvisible "$@" 2>"$E2E_DIR/search.err")"
    if [ ! -s "$E2E_DIR/search.err" ]; then
      [ -n "$out" ] && printf '%s\n' "$out"
      return 0
    fi
  done
  [ -n "$out" ] && printf '%s\n' "$out"
}

e2e_wait_until() {
  local seconds="$1" message="$2" i
  shift 2
  for i in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  "$@" || e2e_fail "$message (waited ${seconds}s)"
}

e2e_wait_no_window() {
  local pattern="$1" seconds="${2:-30}"
  e2e_wait_until "$seconds" "a window named like '$pattern' stayed open" \
    e2e_no_window_ "$pattern"
}

e2e_no_window_() {
  [ "$(e2e_count_windows "$1")" = 0 ]
}

e2e_wait_caption() {
  local wid="$1" regex="$2" seconds="${3:-30}"
  e2e_wait_until "$seconds" "caption '$(xdotool getwindowname "$wid" 2>/dev/null)' never matched '$regex'" \
    e2e_caption_is_ "$wid" "$regex"
}

e2e_caption_is_() {
  xdotool getwindowname "$1" 2>/dev/null | grep -qE -- "$2"
}

e2e_mapped_windows() {
  e2e_search_windows_ --pid "$1" | wc -l
}

e2e_open_popup() {
  local wid="$1" pid before
  shift
  pid=$(xdotool getwindowpid "$wid") || e2e_fail "no process behind window $wid"
  before=$(e2e_mapped_windows "$pid")
  "$@"
  e2e_wait_until 30 "no popup menu came up after: $*" e2e_more_windows_ "$pid" "$before"
}

e2e_more_windows_() {
  [ "$(e2e_mapped_windows "$1")" -gt "$2" ]
}

# A checksum of the window's top rows: the menu bar and the action bar, where no cursor blinks.
e2e_bar_pixels_() {
  import -window "$1" -crop "2000x60+0+0" -depth 8 rgb:- 2>/dev/null | md5sum
}

e2e_key_switch() {
  local wid="$1" before
  before=$(e2e_bar_pixels_ "$wid")
  e2e_key "$@"
  e2e_wait_until 30 "the action bar did not change after: ${*:2}" e2e_bar_changed_ "$wid" "$before"
}

e2e_bar_changed_() {
  [ "$(e2e_bar_pixels_ "$1")" != "$2" ]
}

e2e_count_windows() {
  e2e_search_windows_ --name "$1" | wc -l
}

e2e_window_geometry() {
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")" || e2e_fail "no geometry for window $1"
  echo "$X $Y $WIDTH $HEIGHT"
}

e2e_screenshot() {
  import -window root "$1" || e2e_fail "screenshot to $1 failed"
}

e2e_key() {
  local wid="$1"
  shift
  e2e_wait_until 30 "window $wid never got the focus" e2e_take_focus_ "$wid"
  xdotool key --delay 100 "$@" || e2e_fail "keys $* not sent"
}

# Asks for the focus and tells whether the window has it now.
e2e_take_focus_() {
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
  xdotool windowfocus "$1" 2>/dev/null
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

e2e_click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1 || e2e_fail "click at $2,$3 failed"
}

e2e_close_main_window() {
  local wid="$1"
  e2e_wait_until 30 "window $wid never got the focus" e2e_take_focus_ "$wid"
  e2e_open_popup "$wid" e2e_click "$wid" 25 10
  xdotool key s || e2e_fail "could not choose Salir"
}

e2e_wait_exit() {
  local pid="$1" seconds="${2:-30}" i
  for i in $(seq $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    e2e_fail "process $pid did not end within ${seconds}s"
  fi
  wait "$pid"
  E2E_EXIT_CODE=$?
}

e2e_expect_exit() {
  e2e_wait_exit "$1"
  [ "$E2E_EXIT_CODE" = "$2" ] || e2e_fail "exit code $E2E_EXIT_CODE, expected $2"
}

e2e_artifacts_dir() {
  local dir="${E2E_ARTIFACTS:-/tmp/corvandel-e2e}"
  mkdir -p "$dir"
  echo "$dir"
}
