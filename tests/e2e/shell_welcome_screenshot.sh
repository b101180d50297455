#!/usr/bin/env bash
# A screenshot of the main window on the welcome page: action bar without actions, group "Home"
# with its button "Help", menus "Archivo" and "Home".
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_start_xvfb 1024 768
# Big enough to show the whole page.
printf '[MAINSDI]\nTOP=0\nLEFT=0\nWIDTH=1000\nHEIGHT=740\n' >"$E2E_INI"
e2e_start_app
main=$(e2e_wait_window "VANTARO 2007 - \\(2007\\.5\\.2\\.23\\) - Help")
# Mapped is not yet painted: wait for the action bar's cream colour.
painted_() { import -window "$main" -depth 8 -crop 1x80+0+0 txt:- 2>/dev/null | grep -q '#F7F6EE'; }
e2e_wait_until 30 "the main window was never painted" painted_
shot="$(e2e_artifacts_dir)/shell_welcome_page.png"
e2e_screenshot "$shot"
echo "screenshot: $shot"
e2e_close_main_window "$main"
e2e_expect_exit "$E2E_PID" 0
