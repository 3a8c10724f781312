# Sourced by scripts/testbed start (and by scripts/run for its own prefix), with root, dir and
# WINEPREFIX set. Wine has no text recognizer: this registers our stand-in component
# (tests/ocr_bed, built by the windows preset) under the system's class ids in this prefix
# only, and starts the loopback service that reads the pixels with the host's tesseract. The
# service ends with the process ocr_watch_pid names (default: the bed's display) and is
# stopped by PID with the bed. Tests steer the component through ZELMOT_OCR_BED* variables
# (tests/ocr_bed/recognizer_bed_plan.h).
ocr_dll="$root/build/windows/tests/ocr_bed/zelmot_ocr_bed.dll"
ocr_watch=${ocr_watch_pid:-$(cat "$dir/xvfb.pid")}
rm -f "$dir/ocr-recognizer.port"
python3 "$root/tests/ocr_bed/recognizer_service.py" "$dir/ocr-recognizer.port" "$ocr_watch" \
  </dev/null >"$dir/ocr-recognizer.log" 2>&1 &
echo $! >"$dir/ocr-recognizer.pid"
for _ in $(seq 100); do
  [ -f "$dir/ocr-recognizer.port" ] && break
  kill -0 "$(cat "$dir/ocr-recognizer.pid")" 2>/dev/null || break
  sleep 0.1
done
[ -f "$dir/ocr-recognizer.port" ] || { echo "ocr-recognizer: the service did not start" >&2; cat "$dir/ocr-recognizer.log" >&2; return 1; }
# Wine maps drive Z: to the Unix root.
ocr_dll_win="Z:$(printf '%s' "$ocr_dll" | sed 's|/|\\\\|g')"
{
  printf 'REGEDIT4\n\n'
  for class in Windows.Media.Ocr.OcrEngine Windows.Globalization.Language \
      Windows.Graphics.Imaging.SoftwareBitmap Windows.Storage.Streams.DataWriter; do
    printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\WindowsRuntime\\ActivatableClassId\\%s]\n' "$class"
    printf '"DllPath"="%s"\n"ActivationType"=dword:00000000\n"Threading"=dword:00000000\n\n' "$ocr_dll_win"
  done
  printf '[HKEY_LOCAL_MACHINE\\Software\\Zelmot Test Bed\\Recognizer]\n"Port"=dword:%08x\n' \
    "$(cat "$dir/ocr-recognizer.port")"
} >"$dir/ocr-recognizer.reg"
wine reg import "$(printf 'Z:%s' "$dir/ocr-recognizer.reg" | sed 's|/|\\|g')" >>"$dir/ocr-recognizer.log" 2>&1 || return 1
