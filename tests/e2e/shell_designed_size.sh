#!/usr/bin/env bash
# At the designed size under a window manager: the client area is the designed one (as without
# a window manager) and the stored geometry comes back unchanged; the action bar is 27 pixels
# high on the welcome page and on a browser, where its nine buttons all lie within the window
# and the first one answers a click. Screenshots of the welcome page, a browser and the record
# pages are kept in the artifacts folder.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
db="$E2E_DIR/muestra.fdb"
"$2" "$db" >"$E2E_DIR/maker.log" 2>&1 || e2e_fail "make_sample_db: $(cat "$E2E_DIR/maker.log")"
connection=$(printf '[CONEXION]\nDATABASENAME=%s\n' "$db")
artifacts="$(e2e_artifacts_dir)"
e2e_start_xvfb 1024 768
welcome="VANTARO 2007 - \\(2007\\.5\\.2\\.23\\) - Help"

client_size() { e2e_window_geometry "$1" | cut -d' ' -f3,4; }

# The bar's cream rows in the first column of the window's client area, below the menu bar.
cream_rows() {
  local shot="$E2E_DIR/bar.png"
  import -window "$1" "$shot" || e2e_fail "no screenshot of window $1"
  convert "$shot" -crop 1x80+0+0 txt:- | grep -c '#F7F6EE'
}

# The first row of the bar in the window's client area.
bar_top() {
  local shot="$E2E_DIR/bar.png"
  import -window "$1" "$shot" || e2e_fail "no screenshot of window $1"
  convert "$shot" -crop 1x80+0+0 txt:- | grep -m1 '#F7F6EE' | cut -d, -f2 | cut -d: -f1
}

# The button columns of the bar: runs of non-cream pixels along its middle row, runs closer
# than 11 pixels joined (an image and its caption; buttons stand 12 or more apart), the
# separators' 2-pixel lines left out; prints "start end" per button.
bar_buttons() {
  local shot="$E2E_DIR/bar.png" top
  top=$(bar_top "$1")
  convert "$shot" -crop "601x1+0+$((top + 13))" txt:- | tail -n +2 |
    awk -F'[,:]' '{ x = $1; cream = ($0 ~ /#F7F6EE/) }
      function flush() { if (start != "" && end - start > 3) print start, end }
      !cream && x >= 4 { if (start == "") start = x; else if (x - end > 10) { flush(); start = x }
                          end = x }
      END { flush() }'
}

# Without a window manager: the designed client size.
printf '%s\n' "$connection" >"$E2E_INI"
e2e_start_app
main=$(e2e_wait_window "$welcome")
designed=$(client_size "$main")
e2e_close_main_window "$main"
e2e_expect_exit "$E2E_PID" 0
[ "${designed%% *}" = 601 ] || e2e_fail "client width ${designed%% *} without a window manager"

# Under openbox, first start: the same client size.
e2e_start_window_manager
printf '%s\n' "$connection" >"$E2E_INI"
e2e_start_app
main=$(e2e_wait_window "$welcome")
# The window manager frames the window after it is mapped: wait until it is settled.
size_is_designed_() { [ "$(client_size "$main")" = "$designed" ]; }
e2e_wait_until 30 "client $(client_size "$main") under a window manager, expected $designed" \
  size_is_designed_
rows=$(cream_rows "$main")
[ "$rows" = 27 ] || e2e_fail "action bar $rows pixels high on the welcome page"
e2e_screenshot "$artifacts/designed_welcome.png"
echo "ok: welcome page at the designed client size $designed, bar 27 high"

# A browser: the bar keeps its height and all nine buttons fit the window.
e2e_open_popup "$main" e2e_key "$main" alt+t
xdotool key e || e2e_fail "could not choose Employee"
e2e_wait_caption "$main" " - Employee( — Corvandel)?$"
rows=$(cream_rows "$main")
[ "$rows" = 27 ] || e2e_fail "action bar $rows pixels high on a browser"
mapfile -t buttons < <(bar_buttons "$main")
[ "${#buttons[@]}" = 9 ] || e2e_fail "${#buttons[@]} buttons on the bar: ${buttons[*]}"
last_end=${buttons[8]#* }
[ "$last_end" -lt 601 ] || e2e_fail "the last button ends at $last_end"
e2e_screenshot "$artifacts/designed_browser_employee.png"
echo "ok: nine buttons within the window: ${buttons[*]}"

# The first button (Añadir) answers a click: the employee record module opens, with Guardar and
# Cancelar on the bar (a module's own request leaves the caption as it was).
read -r start end <<<"${buttons[0]}"
before=$(bar_buttons "$main" | wc -l)
e2e_click "$main" $(((start + end) / 2)) $(($(bar_top "$main") + 13))
bar_changed_() { [ "$(bar_buttons "$main" | wc -l)" != "$before" ]; }
e2e_wait_until 30 "the bar did not change after the click" bar_changed_
mapfile -t buttons < <(bar_buttons "$main")
[ "${#buttons[@]}" = 2 ] || e2e_fail "${#buttons[@]} buttons after the click: ${buttons[*]}"
e2e_screenshot "$artifacts/designed_record_employee.png"
echo "ok: a click on the first button opened the record module"
e2e_key_switch "$main" alt+c

# The species and animal record pages, for the eye.
for module in b:Biolife:species a:Animals:animals; do
  IFS=: read -r letter name shot <<<"$module"
  e2e_open_popup "$main" e2e_key "$main" alt+t
  xdotool key "$letter" || e2e_fail "could not choose $name"
  e2e_wait_caption "$main" " - $name( — Corvandel)?$"
  e2e_key_switch "$main" alt+m
  e2e_screenshot "$artifacts/designed_record_$shot.png"
  e2e_key_switch "$main" alt+c
done

# The stored geometry comes back as it was, under the window manager too.
e2e_close_main_window "$main"
e2e_expect_exit "$E2E_PID" 0
stored=$(sed -n '/^\[MAINSDI\]/,$p' "$E2E_INI")
e2e_start_app
main=$(e2e_wait_window "$welcome")
e2e_wait_until 30 "client $(client_size "$main") after a restart" size_is_designed_
e2e_close_main_window "$main"
e2e_expect_exit "$E2E_PID" 0
[ "$(sed -n '/^\[MAINSDI\]/,$p' "$E2E_INI")" = "$stored" ] ||
  e2e_fail "geometry changed over a restart: $stored -> $(sed -n '/^\[MAINSDI\]/,$p' "$E2E_INI")"
echo "ok: stored geometry kept: $(echo "$stored" | tr '\n' ' ')"

# A WIDTH and a HEIGHT that are no numbers count as absent: the designed size, not that size
# less the frame, and the close writes the size the window really has.
printf '%s\n[MAINSDI]\nWIDTH=ancho\nHEIGHT=500px\n' "$connection" >"$E2E_INI"
e2e_start_app
main=$(e2e_wait_window "$welcome")
e2e_wait_until 30 "client $(client_size "$main") with WIDTH and HEIGHT unreadable" \
  size_is_designed_
e2e_close_main_window "$main"
e2e_expect_exit "$E2E_PID" 0
outer_size() { grep -E '^(WIDTH|HEIGHT)=' <<<"$1" | tr '\n' ' '; }
written=$(sed -n '/^\[MAINSDI\]/,$p' "$E2E_INI")
[ "$(outer_size "$written")" = "$(outer_size "$stored")" ] ||
  e2e_fail "unreadable size: wrote $(outer_size "$written"), expected $(outer_size "$stored")"
echo "ok: unreadable WIDTH and HEIGHT gave the designed size: $(outer_size "$written")"
