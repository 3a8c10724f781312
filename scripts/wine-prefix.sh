# Sourced by scripts/testbed and scripts/run: the Wine prefix the program runs in.
#   wine_prefix PREFIX LOG
# exports WINEPREFIX, WINEARCH, WINEDEBUG (kept when set) and WINEDLLOVERRIDES, makes the
# prefix unless it is there (wineboot's output in LOG), and gives it the fonts that stand in
# for Segoe UI and its bold face, which Wine does not ship.
wine_prefix() {
  export WINEPREFIX="$1"
  export WINEARCH=win64
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
    mkdir -p "$WINEPREFIX"
    if ! wineboot -i >"$2" 2>&1 || ! wineserver -w; then
      echo "Wine could not make its prefix in $WINEPREFIX" >&2
      tail -20 "$2" >&2
      return 1
    fi
    [ -d "$WINEPREFIX/drive_c/windows" ] || { echo "the Wine prefix in $WINEPREFIX is incomplete" >&2; return 1; }
  fi
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$fonts/segoeui.ttf" &&
    cp /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$fonts/segoeuib.ttf"
}
