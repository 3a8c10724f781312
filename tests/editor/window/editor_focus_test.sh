#!/usr/bin/env bash
# The editor takes the keyboard after a selection, for a user of the test bed's own display:
# the pointer and the keys go through the X server and its window manager, so Ctrl+C reaches
# the editor only when it has the keyboard focus there. Usage: editor_focus_test.sh ZELMOT_EXE WINE_RUN
set -u
exe=$1
wine_run=$2
fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; fail=1; fi; }
wait_for() {  # a condition, checked for up to 20 s
  for _ in $(seq 100); do eval "$1" && return 0; sleep 0.2; done
  return 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/zelmot-focus.XXXXXX")
trap 'kill "$program" 2>/dev/null; wait "$program" 2>/dev/null; rm -rf "$work"' EXIT
LOCALAPPDATA=$(winepath -w "$work") "$wine_run" "$exe" >"$work/program.log" 2>&1 &
program=$!

# The main window: of its X windows the one as wide as the window.
main_window() {
  for w in $(xdotool search --onlyvisible --name '^Zelmot$' 2>/dev/null); do
    [ "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | sed -n 's/^WIDTH=//p')" -gt 100 ] 2>/dev/null && { echo "$w"; return; }
  done
}
editor_window() { xdotool search --onlyvisible --name 'Zelmot — редактор' 2>/dev/null | head -1; }
check "the main window shows" 'wait_for "[ -n \"\$(main_window)\" ]"'
sleep 1  # the notification area's window of the test bed takes the keyboard when it appears

# "Скриншот области": the main window's first button spans 78 to 122 points below the top of
# the client area. The window manager's frame makes the reported top up to about 21 points
# lower than that, so 90 lands on the button either way.
eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + 90)) click 1
check "the button starts the overlay" 'wait_for "xdotool search --onlyvisible --name \"Выделите область\" >/dev/null 2>&1"'
sleep 0.5
xdotool mousemove 500 300 mousedown 1 mousemove 600 350 mousemove 800 450 mouseup 1
check "the selection opens the editor" 'wait_for "[ -n \"\$(editor_window)\" ]"'
sleep 1
check "the editor has the keyboard focus" '[ "$(xdotool getwindowfocus getwindowname 2>/dev/null)" = "Zelmot — редактор" ]'
xdotool key ctrl+c
check "Ctrl+C closes the editor without a click" 'wait_for "[ -z \"\$(editor_window)\" ]"'
exit $fail
