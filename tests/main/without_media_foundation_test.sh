#!/usr/bin/env bash
# The program on a Windows without Media Foundation (an N or KN edition before the Media
# Feature Pack), on the test bed with mfplat and mfreadwrite turned off: it starts, a
# screenshot goes through the editor onto the clipboard, a recording ends with the encoder's
# error naming the missing module and leaves no file, and the self-test fails at its video
# step. Driven through the bed's own pointer and keyboard.
# Usage: without_media_foundation_test.sh ZELMOT_EXE WINE_RUN
set -u
exe=$1
wine_run=$2
# shellcheck source=../support/desktop_driver.sh
. "$(dirname "$0")/../support/desktop_driver.sh"
# Wine reads the overrides once, from the environment a process starts with.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};mfplat,mfreadwrite=d"

work=$(mktemp -d "${TMPDIR:-/tmp}/zelmot-no-mf.XXXXXX")
trap 'stop_program; rm -rf "$work"' EXIT

# The self-test: the screen grab and the icon pass, the video step is the failure.
out="$work/smoke"
"$wine_run" "$exe" --smoke-test "$(win "$out")" >/dev/null 2>&1
rc=$?
verdict=$(cat "$out/result.txt" 2>/dev/null)
check "the self-test fails at the video step naming the module (exit $rc: $verdict)" \
  '[ "$rc" -eq 1 ] && [[ "$verdict" == "mfplat.dll: "*"(os error 126)" ]]'
check "after writing image.png, and no video.mp4" '[ -s "$out/image.png" ] && [ ! -e "$out/video.mp4" ]'

# The program, saving into a folder of this test.
start_program "$work"

panel_window() { xdotool search --onlyvisible --name 'Запись экрана' 2>/dev/null | head -1; }
# The main window's text, read from the screen.
main_window_text() {
  local w
  w=$(main_window)
  [ -n "$w" ] || return
  eval "$(xdotool getwindowgeometry --shell "$w")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -resize 300% -colorspace Gray \
    "$work/main.png" 2>/dev/null && tesseract "$work/main.png" stdout -l rus+eng 2>/dev/null | tr '\n' ' '
}

check "the main window shows" 'wait_for "[ -n \"\$(main_window)\" ]"'
check "and the program runs on" '[ -n "$(program_pid)" ]'

# "Скриншот области", a drag, Ctrl+C in the editor.
click_main_button 90
check "the screenshot button starts the overlay" 'wait_for overlay_shown'
overlay_drag 500 300 810 470
check "the selection opens the editor" 'wait_for "[ -n \"\$(editor_window)\" ]"'
check "the editor has the keyboard" \
  'wait_for "[ \"\$(xdotool getwindowfocus getwindowname 2>/dev/null)\" = \"Zelmot — редактор\" ]"'
xdotool key ctrl+c
check "Ctrl+C copies and closes the editor" 'wait_for "[ -z \"\$(editor_window)\" ]"'
check "another program pastes the 310 x 170 selection as PNG" \
  '[ "$(xclip -selection clipboard -t image/png -o 2>/dev/null | identify -format "%w %h" - 2>/dev/null)" = "310 170" ]'

# "Видео области", a drag, "Начать запись" on the panel's first pill.
wait_for "[ -n \"\$(main_window)\" ]"
click_main_button 140
check "the video button starts the overlay" 'wait_for overlay_shown'
overlay_drag 400 300 700 450
check "the selection opens the recording panel" 'wait_for "[ -n \"\$(panel_window)\" ]"'
eval "$(xdotool getwindowgeometry --shell "$(panel_window)")"
xdotool mousemove $((X + 50)) $((Y + 15)) click 1
check "the recording ends at once" 'wait_for "[ -z \"\$(panel_window)\" ]"'
check "the main window reports the encoder's error with the missing module" \
  'wait_for "main_window_text | grep -q \"кодирования MP4: mfplat\""'
# The recording made its save folder first: the one this test looks into.
check "and no file is left in the save folder" '[ -d "$work/saved" ] && [ -z "$(ls -A "$work/saved")" ]'
check "the program still runs" '[ -n "$(program_pid)" ]'
[ "$fail" = 0 ] || { echo "the main window read: $(main_window_text)"; cat "$work/program.log"; }
exit $fail
