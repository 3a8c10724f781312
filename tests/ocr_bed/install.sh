#!/usr/bin/env bash
# Gives the Wine prefix in WINEPREFIX the test bed's text recognizer and starts its service:
#   install.sh DLL STATE_DIR WATCH_PID
# Wine has no text recognizer: DLL (our stand-in component, built by the windows preset; it
# may be built after this) is registered under the system's class ids in this prefix only,
# with the port of the loopback service that reads the pixels with the host's tesseract. The
# service's PID goes to STATE_DIR/ocr-recognizer.pid, its port and log beside it, and it ends
# when WATCH_PID does. A service that this PID file names and that still runs is kept (a
# second scripts/run while the program runs hands over to the first). Tests steer the
# component through ZELMOT_OCR_BED* variables (recognizer_bed_plan.h).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dll=$1 state=$2 watch=$3
: "${WINEPREFIX:?ocr_bed/install.sh: no WINEPREFIX}"

running=$(cat "$state/ocr-recognizer.pid" 2>/dev/null || true)
if [ -z "$running" ] || [ ! -f "$state/ocr-recognizer.port" ] || ! grep -qs recognizer_service "/proc/$running/cmdline"; then
  rm -f "$state/ocr-recognizer.port"
  python3 "$here/recognizer_service.py" "$state/ocr-recognizer.port" "$watch" \
    </dev/null >"$state/ocr-recognizer.log" 2>&1 &
  echo $! >"$state/ocr-recognizer.pid"
  for _ in $(seq 100); do
    [ -f "$state/ocr-recognizer.port" ] && break
    kill -0 "$(cat "$state/ocr-recognizer.pid")" 2>/dev/null || break
    sleep 0.1
  done
  [ -f "$state/ocr-recognizer.port" ] ||
    { echo "ocr_bed: the recognizer service did not start" >&2; cat "$state/ocr-recognizer.log" >&2; exit 1; }
fi

# Wine maps drive Z: to the Unix root.
dll_win="Z:$(printf '%s' "$dll" | sed 's|/|\\\\|g')"
{
  printf 'REGEDIT4\n\n'
  for class in Windows.Media.Ocr.OcrEngine Windows.Globalization.Language \
      Windows.Graphics.Imaging.SoftwareBitmap Windows.Storage.Streams.DataWriter; do
    printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\WindowsRuntime\\ActivatableClassId\\%s]\n' "$class"
    printf '"DllPath"="%s"\n"ActivationType"=dword:00000000\n"Threading"=dword:00000000\n\n' "$dll_win"
  done
  printf '[HKEY_LOCAL_MACHINE\\Software\\Zelmot Test Bed\\Recognizer]\n"Port"=dword:%08x\n' \
    "$(cat "$state/ocr-recognizer.port")"
} >"$state/ocr-recognizer.reg"
wine reg import "$(printf 'Z:%s' "$state/ocr-recognizer.reg" | sed 's|/|\\|g')" >>"$state/ocr-recognizer.log" 2>&1 ||
  { echo "ocr_bed: registering the component failed" >&2; exit 1; }
