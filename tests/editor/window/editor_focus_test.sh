#!/usr/bin/env bash
# The editor takes the keyboard after a selection, for a user of the test bed's own display:
# the pointer and the keys go through the X server and its window manager, so Ctrl+C reaches
# the editor only when it has the keyboard focus there. Usage: editor_focus_test.sh ZELMOT_EXE WINE_RUN
set -u
exe=$1
wine_run=$2
# shellcheck source=../../support/desktop_driver.sh
. "$(dirname "$0")/../../support/desktop_driver.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/zelmot-focus.XXXXXX")
trap 'stop_program; rm -rf "$work"' EXIT
start_program "$work"

check "the main window shows" 'wait_for "[ -n \"\$(main_window)\" ]"'
# Where the desktop has no notification area, Wine shows the tray icons in a window of its own,
# which takes the keyboard when it first shows: before the editor does.
check "the tray icon shows" 'wait_for "xdotool search --onlyvisible --name \"^Wine System Tray\$\" >/dev/null 2>&1"'

click_main_button 90  # "Скриншот области"
check "the button starts the overlay" 'wait_for overlay_shown'
overlay_drag 500 300 800 450
check "the selection opens the editor" 'wait_for "[ -n \"\$(editor_window)\" ]"'
# The editor takes the keyboard as it shows; the window manager hands it over in its own time.
check "the editor has the keyboard focus" 'wait_for "[ \"\$(xdotool getwindowfocus getwindowname 2>/dev/null)\" = \"Zelmot — редактор\" ]"'
xdotool key ctrl+c
check "Ctrl+C closes the editor without a click" 'wait_for "[ -z \"\$(editor_window)\" ]"'
exit $fail
