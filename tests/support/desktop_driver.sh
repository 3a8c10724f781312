# Sourced by the whole-program shell tests: checks, waits on conditions, the program started
# with a profile of its own, and its windows on the test bed's own X display, where the pointer
# and the keys go through the X server and its window manager as a user's do.
fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; fail=1; fi; }
wait_for() {  # a condition, checked for up to 60 s (a loaded machine)
  for _ in $(seq 300); do eval "$1" && return 0; sleep 0.2; done
  return 1
}

# The main window: of its X windows the one as wide as the window.
main_window() {
  for w in $(xdotool search --onlyvisible --name '^Zelmot$' 2>/dev/null); do
    [ "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | sed -n 's/^WIDTH=//p')" -gt 100 ] 2>/dev/null && { echo "$w"; return; }
  done
}
# A person's drag from X1,Y1 to X2,Y2 on an overlay that just showed: the pointer goes to the
# start, rests as long as a person takes to see the overlay and press (Wine starts confining
# the pointer to a window that covers the only monitor as it shows, and a press that comes
# before that has settled can reach no window), then moves in steps and lets go.
overlay_drag() {
  local x1=$1 y1=$2 x2=$3 y2=$4
  xdotool mousemove "$x1" "$y1" sleep 0.4 mousedown 1 sleep 0.05 \
    mousemove $(((x1 + x2) / 2)) $(((y1 + y2) / 2)) sleep 0.05 mousemove "$x2" "$y2" sleep 0.05 mouseup 1
}
editor_window() { xdotool search --onlyvisible --name 'Zelmot — редактор' 2>/dev/null | head -1; }
overlay_shown() { xdotool search --onlyvisible --name '^Выделите область$' >/dev/null 2>&1; }

# The main window's place on the X screen in X, Y, WIDTH and HEIGHT, once it is there: a search
# of the X windows fails when one of them goes while it runs, as Wine's short-lived windows
# do, so the window is looked for until it is found.
main_window_geometry() {
  local geometry=
  wait_for 'geometry=$(xdotool getwindowgeometry --shell "$(main_window)" 2>/dev/null)' || return 1
  eval "$geometry"
}

# A click on the main window's button whose middle is OFFSET points below the top of the
# client area. The window manager's frame makes the reported top up to about 21 points lower
# than the client's, so an offset a little short of the middle hits the button either way:
# 90 for "Скриншот области" (78 to 122), 140 for "Видео области" (128 to 172).
click_main_button() {
  main_window_geometry || return 1
  xdotool mousemove $((X + WIDTH / 2)) $((Y + $1)) click 1
}

# The program under test: a script sets `exe` (zelmot.exe) and `wine_run` before it sources
# this file.
win() { winepath -w "$1" 2>/dev/null; }

# start_program FOLDER [ARGUMENT...]: the program in the background with its own LOCALAPPDATA,
# FOLDER/app, and so its own settings file, never the test bed's profile. Unless the test put
# a settings file there first, one names FOLDER/saved as the save folder (the program makes it
# when it first saves). Its output goes to FOLDER/program.log.
# Wine gives a program started from here the LOCALAPPDATA of its registry, whatever the
# environment says; a command shell hands the variable over, its child keeps it. That shell
# would keep a blank before "&&" in the value, so a value without blanks takes "&&" at once
# and one with blanks goes quoted (Wine quotes an argument with blanks).
start_program() {
  local folder=$1 settings local_app_data assignment
  shift
  settings="$folder/app/Bramlex/Zelmotik/settings.json"
  if [ ! -e "$settings" ]; then
    mkdir -p "${settings%/*}" || return 1
    printf '{\n  "screenshot_dir": "%s"\n}' "$(win "$folder/saved" | sed 's/\\/\\\\/g')" >"$settings" || return 1
  fi
  local_app_data=$(win "$folder/app")
  assignment=("LOCALAPPDATA=$local_app_data&&")
  [[ "$local_app_data" == *" "* ]] && assignment=("LOCALAPPDATA=$local_app_data" '&&')
  "$wine_run" cmd /c set "${assignment[@]}" "$(win "$exe")" "$@" >"$folder/program.log" 2>&1 </dev/null &
  program_shell=$!
}

# The program's own process (apart from the command shell that started it), if it runs.
program_pid() {
  pgrep -f "^$(win "$exe" | sed 's/[][\\.^$*+?(){}|]/\\&/g')( |\$)" | head -1
}
# Ends the program, if it runs, and waits until Wine has ended its process, and with it the
# single-instance lock: the command shell that started it waits for that.
program_shell=
stop_program() {
  local pid
  pid=$(program_pid)
  [ -z "$pid" ] || kill "$pid" 2>/dev/null
  wait_for '[ -z "$(program_pid)" ]'
  [ -z "$program_shell" ] || { wait_for '! kill -0 "$program_shell" 2>/dev/null'; wait "$program_shell" 2>/dev/null; }
  program_shell=
}
