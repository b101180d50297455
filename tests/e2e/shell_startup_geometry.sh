#!/usr/bin/env bash
# The first close creates the settings file with the window's geometry in section MAINSDI, keys
# in the order ISMAXIMIXED, TOP, LEFT, WIDTH, HEIGHT; the next start comes up at the stored
# geometry.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_start_xvfb 1024 768

[ ! -e "$E2E_INI" ] || e2e_fail "settings file exists before the first run"
e2e_start_app
main=$(e2e_wait_window "VANTARO 2007 - \\(2007\\.5\\.2\\.23\\) - Help")
read -r x y w h <<<"$(e2e_window_geometry "$main")"
[ "$x $y" = "224 95" ] || e2e_fail "first start at $x,$y, expected the designed 224,95"
e2e_close_main_window "$main"
e2e_expect_exit "$E2E_PID" 0

[ -f "$E2E_INI" ] || e2e_fail "no settings file after the first close"
expected="[MAINSDI]
ISMAXIMIXED=0
TOP=95
LEFT=224
WIDTH=$w
HEIGHT=$h"
[ "$(cat "$E2E_INI")" = "$expected" ] || e2e_fail "settings file reads:
$(cat "$E2E_INI")
expected:
$expected"
echo "ok: first close wrote $(tr '\n' ' ' <"$E2E_INI")"

# A geometry of our own, with a comment and another section that must survive.
cat >"$E2E_INI" <<'INI'
; edited by hand
[APLICACION]
CAPTION=Prueba -
[MAINSDI]
ISMAXIMIXED=0
TOP=40
LEFT=60
WIDTH=700
HEIGHT=500
INI
e2e_start_app
main=$(e2e_wait_window "Prueba - \\(2007\\.5\\.2\\.23\\) - Help")
geometry=$(e2e_window_geometry "$main")
[ "$geometry" = "60 40 700 500" ] || e2e_fail "second start at $geometry, expected 60 40 700 500"
e2e_close_main_window "$main"
e2e_expect_exit "$E2E_PID" 0
grep -q '^; edited by hand$' "$E2E_INI" || e2e_fail "comment lost"
grep -q '^CAPTION=Prueba -$' "$E2E_INI" || e2e_fail "caption lost"
[ "$(sed -n '/^\[MAINSDI\]/,$p' "$E2E_INI" | tr '\n' ' ')" = \
  "[MAINSDI] ISMAXIMIXED=0 TOP=40 LEFT=60 WIDTH=700 HEIGHT=500 " ] ||
  e2e_fail "geometry not kept: $(cat "$E2E_INI")"
echo "ok: second start came up at the stored geometry and kept it"
