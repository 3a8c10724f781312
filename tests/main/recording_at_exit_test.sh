#!/usr/bin/env bash
# A recording running when the program has to end is finished, not lost: the session's end as
# a log-off or shut-down sends it (wineboot --end-session on the test bed's prefix sends the
# same WM_QUERYENDSESSION and WM_ENDSESSION), and "Выход" in the tray menu. Each leaves one
# finished "Запись-<ms>.mp4" that ffprobe reads with the seconds recorded, and no part file.
# Driven through the bed's own pointer. Usage: recording_at_exit_test.sh ZELMOT_EXE WINE_RUN
set -u
exe=$1
wine_run=$2
# shellcheck source=../support/desktop_driver.sh
. "$(dirname "$0")/../support/desktop_driver.sh"
hold=4  # seconds a person lets the recording run

work=$(mktemp -d "${TMPDIR:-/tmp}/zelmot-at-exit.XXXXXX")
trap 'stop_program; rm -rf "$work"' EXIT

panel_window() { xdotool search --onlyvisible --name '^Запись экрана$' 2>/dev/null | head -1; }
# The tray menu: the program's window without a title, taller than a pill.
tray_menu() {
  local w
  for w in $(xdotool search --onlyvisible --classname '^zelmot\.exe$' 2>/dev/null); do
    [ -z "$(xdotool getwindowname "$w" 2>/dev/null)" ] || continue
    [ "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | sed -n 's/^HEIGHT=//p')" -gt 100 ] 2>/dev/null &&
      { echo "$w"; return; }
  done
}
videos() { ls -A "$work/$1/saved" 2>/dev/null; }
part_file() { videos "$1" | grep -q '\.part\.mp4$'; }
finished_file() { videos "$1" | grep -Eqx 'Запись-[0-9]{13}\.mp4'; }
seconds_of() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1" 2>/dev/null; }

# The program with its settings and save folder in the case's folder.
fresh_program() {
  stop_program
  start_program "$work/$1"
  wait_for '[ -n "$(main_window)" ]'
}

# "Видео области", a drag, "Начать запись" on the panel's first pill; the recording then runs
# for $hold seconds. Sets `started` to the time of the press.
record() {
  local case=$1
  click_main_button 140
  check "the video button starts the overlay" 'wait_for overlay_shown' || return
  overlay_drag 400 300 700 450
  check "the selection opens the recording panel" 'wait_for "[ -n \"\$(panel_window)\" ]"' || return
  xdotool mousemove --window "$(panel_window)" 50 15 click 1
  started=$(date +%s.%N)
  check "the recording writes its part file" 'wait_for "part_file $case"'
  sleep "$hold"
}

# What the end left: one finished video of the seconds recorded, no part file, no program.
# The video holds no more than the time from the press until the program was gone, and the
# last frame's 1/30 s (with a little for the clocks: 0.2 s in all).
expect_finished() {
  local case=$1 gone video seconds
  check "the program ends" 'wait_for "[ -z \"\$(program_pid)\" ]"'
  gone=$(date +%s.%N)
  check "a finished Запись-<ms>.mp4 is there and no part file" 'finished_file $case && ! part_file $case'
  check "and nothing else" '[ "$(videos "$case" | wc -l)" -eq 1 ]'
  video="$work/$case/saved/$(videos "$case" | head -1)"
  seconds=$(seconds_of "$video")
  check "ffprobe reads the seconds recorded (${seconds:-none} of at most $(awk "BEGIN { print $gone - $started + 0.2 }"))" \
    'awk -v s="$seconds" "BEGIN { exit !(s != \"\" && s >= $hold - 1 && s <= $gone - $started + 0.2) }"'
  [ -n "$seconds" ] || { echo "the folder holds: $(videos "$case")"; tail -5 "$work/$case/program.log"; }
}

echo "-- the session ends while recording"
check "the program starts" 'fresh_program session'
record session
wineboot --end-session >/dev/null 2>&1 </dev/null
rc=$?
check "wineboot ends the session" '[ "$rc" -eq 0 ]'
expect_finished session

echo "-- \"Выход\" in the tray menu while recording"
check "the program starts" 'fresh_program tray'
record tray
tray=$(xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -1)
check "the tray shows the program's icon" '[ -n "$tray" ]'
xdotool mousemove --window "$tray" 10 10 click 3
check "a right click on the icon opens the tray menu" 'wait_for "[ -n \"\$(tray_menu)\" ]"'
# "Выход" is the menu's last row.
eval "$(xdotool getwindowgeometry --shell "$(tray_menu)")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 20)) click 1
expect_finished tray
exit $fail
