# Sourced by the whole-program shell tests: checks, waits on conditions and the program's
# windows on the test bed's own X display, where the pointer and the keys go through the X
# server and its window manager as a user's do.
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
editor_window() { xdotool search --onlyvisible --name 'Zelmot — редактор' 2>/dev/null | head -1; }
overlay_shown() { xdotool search --onlyvisible --name '^Выделите область$' >/dev/null 2>&1; }

# A click on the main window's button whose middle is OFFSET points below the top of the
# client area. The window manager's frame makes the reported top up to about 21 points lower
# than the client's, so an offset a little short of the middle hits the button either way:
# 90 for "Скриншот области" (78 to 122), 140 for "Видео области" (128 to 172).
click_main_button() {
  eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + $1)) click 1
}
