#!/usr/bin/env bash
# Gives the Wine prefix in WINEPREFIX the test bed's encoder stand-in and starts its service:
#   install.sh DLL STATE_DIR WATCH_PID
# Wine has no H.264 encoder and no MP4 sink: DLL (our stand-in sink writer, built by the
# windows preset) becomes the prefix's mfreadwrite.dll, loaded before Wine's own (a
# native-first DLL override in the prefix); the encoder service (ffmpeg with libx264) starts
# on the loopback interface, its PID in STATE_DIR/mf-encoder.pid and its log beside it, and
# ends when WATCH_PID does. A service that this PID file names and that still runs is kept
# (a second scripts/run while the program runs hands over to the first).
# One process goes without the stand-in, on Wine's own writer, with
# WINEDLLOVERRIDES="<the usual overrides>;mfreadwrite=b".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dll=$1 state=$2 watch=$3
: "${WINEPREFIX:?encoder_bed/install.sh: no WINEPREFIX}"

system="$WINEPREFIX/drive_c/windows/system32"
info="$system/zelmot-encoder-service.txt"
[ -d "$system" ] || { echo "encoder_bed: no system folder in $WINEPREFIX" >&2; exit 1; }
[ -f "$dll" ] || { echo "encoder_bed: no stand-in at $dll (build the windows preset)" >&2; exit 1; }
install -m 644 "$dll" "$system/mfreadwrite.dll"
wine reg add 'HKCU\Software\Wine\DllOverrides' /v mfreadwrite /t REG_SZ /d native,builtin /f \
  >"$state/mf-encoder-override.log" 2>&1 || { echo "encoder_bed: the DLL override failed" >&2; exit 1; }

running=$(cat "$state/mf-encoder.pid" 2>/dev/null || true)
if [ -n "$running" ] && [ -f "$info" ] && grep -qs mf_encoder_service "/proc/$running/cmdline"; then
  exit 0
fi
rm -f "$info"
python3 "$here/mf_encoder_service.py" "$info" --watch-pid "$watch" </dev/null >"$state/mf-encoder.log" 2>&1 &
echo $! >"$state/mf-encoder.pid"
for _ in $(seq 100); do
  [ -f "$info" ] && exit 0
  kill -0 "$(cat "$state/mf-encoder.pid")" 2>/dev/null || break
  sleep 0.1
done
echo "encoder_bed: the encoder service did not start" >&2
cat "$state/mf-encoder.log" >&2
exit 1
