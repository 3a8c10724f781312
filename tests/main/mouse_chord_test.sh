#!/usr/bin/env bash
# The two-button chord as a person makes it, through the test bed's own X pointer: the left
# button held, the right one pressed, both held for half a second and let go. The overlay
# appears while they are held; letting go must not close it, a drag then selects and the
# editor opens. A right click on the overlay still cancels it, the main window takes the
# next click, and the chord works again afterwards. Usage: mouse_chord_test.sh ZELMOT_EXE WINE_RUN
set -u
exe=$1
wine_run=$2
# shellcheck source=../support/desktop_driver.sh
. "$(dirname "$0")/../support/desktop_driver.sh"
hold=0.5  # a person's chord

work=$(mktemp -d "${TMPDIR:-/tmp}/zelmot-chord.XXXXXX")
trap 'xdotool mouseup 1 mouseup 3 2>/dev/null; stop_program; rm -rf "$work"' EXIT

editor_shown() { xdotool search --onlyvisible --name '^Zelmot — редактор$' >/dev/null 2>&1; }

# A fresh program with its own settings (the chord is on by default), its main window up.
fresh_program() {
  stop_program
  start_program "$work/$1"
  wait_for '[ -n "$(main_window)" ]'
}

# The chord over an empty part of the main window (right of the status line), held for
# $hold and let go in the order given (1 = left, 3 = right). The overlay must be up while
# the buttons are still held: it is the release reaching the overlay that is under test.
chord() {
  local first=$1 second=$2
  main_window_geometry || { echo "FAILED: no main window for the chord"; fail=1; return; }
  xdotool mousemove $((X + WIDTH - 40)) $((Y + 200)) mousedown 1 sleep 0.1 mousedown 3 sleep "$hold"
  check "the chord opens the overlay while the buttons are held" 'wait_for overlay_shown'
  xdotool mouseup "$first" sleep 0.1 mouseup "$second"
}

# A person's drag across the overlay.
drag() { overlay_drag 500 300 800 450; }
# A right click on the overlay; never on the bare desktop, where the window manager's menu
# would take the pointer from the tests that come after.
right_click() { overlay_shown && xdotool mousemove 640 400 click 3; }

names=([1]=left [3]=right)
for order in "1 3" "3 1"; do
  read -r first second <<<"$order"
  echo "-- the chord let go, the ${names[$first]} button first"
  check "the program starts" 'fresh_program "order-$first"'
  chord "$first" "$second"
  check "letting go leaves the overlay" 'overlay_shown'
  drag
  # The overlay goes only once the editor is on screen: the drag reached it, after the release.
  check "a drag then selects and the editor opens" 'wait_for editor_shown'
  check "and the overlay is gone" 'wait_for "! overlay_shown"'
done

echo "-- a right click on the overlay"
check "the program starts" 'fresh_program cancel'
chord 1 3
check "letting go leaves the overlay" 'overlay_shown'
right_click
check "a right click cancels it" 'wait_for "! overlay_shown"'
check "the main window comes back" 'wait_for "[ -n \"\$(main_window)\" ]"'
check "no editor opened" '! editor_shown'
# The chord's release went to the overlay, not to the main window it was pressed on: the
# main window must not keep those buttons down and swallow the next click.
click_main_button 90
check "the first click on «Скриншот области» then opens the overlay" 'wait_for overlay_shown'
right_click
check "which a right click cancels" 'wait_for "! overlay_shown"'
check "the main window comes back again" 'wait_for "[ -n \"\$(main_window)\" ]"'
# The trigger saw both buttons up again, so the next chord counts.
chord 3 1
check "a second chord opens the overlay again, it stays after letting go" 'overlay_shown'
right_click
check "and a right click cancels that one too" 'wait_for "! overlay_shown"'
exit $fail
