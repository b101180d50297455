#!/usr/bin/env bash
# A picture loaded into an animal in the real program: "Tablas" > "Animals", Modificar, Tab to
# the picture (it shows its focus frame), right-click it, "Cargar imagen…", the path typed into
# the real file dialog, Guardar, leave; the stored blob holds the file's own bytes.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/browsers_common.sh"
browsers_setup "$1" "$2"
shots="$(e2e_artifacts_dir)"

picture="$E2E_DIR/atardecer.png"
convert -size 24x16 gradient:'#fa8c28-#402060' "$picture" || e2e_fail "convert made no picture"
size=$(stat -c %s "$picture")
hex=$(od -An -v -tx1 "$picture" | tr -d ' \n' | tr 'a-f' 'A-F')

browsers_open a "Animals"
e2e_key_switch "$MAIN" alt+m
# From the key edit through Talla, Peso and Area to the picture.
e2e_key "$MAIN" Tab Tab Tab Tab
# The focused picture is framed in the highlight colour: that frame is where to right-click.
focus_frame_() {
  e2e_screenshot "$E2E_DIR/focus.png"
  box=$(convert "$E2E_DIR/focus.png" -fill black +opaque 'srgb(48,140,198)' -trim \
    -format '%w %h %X %Y' info:) || return 1
  read -r w h x y <<<"$box"
  [ "$w" -ge 60 ] && [ "$h" -ge 60 ]
}
# The frame is drawn once the focus has reached the picture: look until it shows.
e2e_wait_until 30 "no focus frame around the picture" focus_frame_
[ "$w" -ge 60 ] && [ "$h" -ge 60 ] || e2e_fail "the focus frame is $w x $h, not around the picture"
cp "$E2E_DIR/focus.png" "$shots/pictures_focus.png"
e2e_open_popup "$MAIN" xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3 ||
  e2e_fail "right-click failed"
e2e_screenshot "$shots/pictures_context_menu.png"
# "Cargar imagen…" by its mnemonic: the menu opens under the pointer, which may or may not
# highlight an entry, so arrow keys would land on a different one from run to run.
xdotool key c || e2e_fail "could not choose Cargar imagen"
dialog=$(e2e_wait_window '^Cargar imagen$')
e2e_key "$dialog" ctrl+a
xdotool type --delay 20 "$picture"
e2e_key "$dialog" Return
# The typed path may open the dialog's list of completions, which then takes the Return and
# leaves the dialog open: Return goes to the dialog again until it closes. The dialog is
# watched by its window id, not by a search of window names, which can miss a window while
# another (the completion list) is mapped or unmapped.
dialog_shown_() { xwininfo -id "$dialog" 2>/dev/null | grep -q IsViewable; }
dialog_closes_within_() {
  local tick
  for tick in $(seq $(($1 * 10))); do
    dialog_shown_ || return 0
    sleep 0.1
  done
  return 1
}
for attempt in 1 2 3 4 5; do
  dialog_closes_within_ 5 && break
  xdotool windowfocus --sync "$dialog" 2>/dev/null && xdotool key Return
done
# Guardar must reach the record page, not the dialog while it is closing.
dialog_shown_ && e2e_fail "the file dialog stayed open"
e2e_screenshot "$shots/pictures_loaded.png"
e2e_key "$MAIN" alt+g
e2e_close_main_window "$MAIN"
e2e_expect_exit "$E2E_PID" 0

stored=$(browsers_sql "select cast(BMP as varchar(8000) character set octets) from ANIMALS
  where octet_length(BMP) = $size")
[ "$(printf '%s\n' "$stored" | grep -c .)" = 1 ] || e2e_fail "rows with a $size-byte picture: '$stored'"
[ "$stored" = "$hex" ] || e2e_fail "the stored picture differs from the file"
echo "ok: the animal's picture is the file's $size bytes"
