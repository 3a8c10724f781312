# Sourced by scripts/testbed start: the bed's text recognizer (tests/ocr_bed/install.sh, as
# scripts/run installs it), whose service ends with the bed's display.
"$root/tests/ocr_bed/install.sh" "$root/build/windows/tests/ocr_bed/zelmot_ocr_bed.dll" "$dir" "$(cat "$dir/xvfb.pid")"
