#!/usr/bin/env bash
# Runs zelmot.exe itself under the test bed: the self-test's files and exit codes, and the
# single instance. Usage: program_test.sh ZELMOT_EXE WINE_RUN
set -u
exe=$1
wine_run=$2
# shellcheck source=../support/desktop_driver.sh
. "$(dirname "$0")/../support/desktop_driver.sh"
# shellcheck source=self_test_expected.sh
. "$(dirname "$0")/self_test_expected.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/zelmot-program.XXXXXX")
trap 'stop_program; rm -rf "$work"' EXIT

# The switch alone: exit code 2, nothing written.
"$wine_run" "$exe" --smoke-test >/dev/null 2>&1
check "--smoke-test without a folder exits 2" '[ $? -eq 2 ]'

# A folder whose parents are missing: created, with the icon as PNG and the verdict.
out="$work/a/b/c"
"$wine_run" "$exe" --smoke-test "$(win "$out")" >/dev/null 2>&1
rc=$?
check "self-test creates the folder" '[ -d "$out" ]'
check "image.png is the 256 x 256 RGBA icon" \
  '[ "$(identify -format "%w %h %[channels]" "$out/image.png" 2>/dev/null)" = "256 256 srgba" ]'
check "result.txt has no line end" '[ -s "$out/result.txt" ] && [ "$(tail -c 1 "$out/result.txt" | od -An -c | tr -d " ")" != "\n" ]'
verdict=$(cat "$out/result.txt" 2>/dev/null)
check "the verdict and exit code are what the self-test gives today" 'self_test_as_expected "$rc" "$verdict"'
# The bed's stand-in encoder writes the test video: half a second of frames 1/30 s apart.
check "video.mp4 is 320 x 240 h264 with 15 frames" \
  '[ "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,nb_frames -of csv=p=0 "$out/video.mp4" 2>/dev/null)" = "h264,320,240,15" ]'
times=$(for i in $(seq 0 14); do echo $(( i * 10000000 / 30 )); done | tr '\n' ' ')
check "its frames are at i / 30 s" \
  '[ "$(ffprobe -v error -select_streams v:0 -show_entries packet=pts -of csv=p=0 "$out/video.mp4" 2>/dev/null | tr "\n" " ")" = "$times" ]'

# Wine's own Media Foundation has no MP4 sink: without the stand-in the video check fails
# with the system's text and leaves no video.
out="$work/without-encoder"
WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};mfreadwrite=b" "$wine_run" "$exe" --smoke-test "$(win "$out")" >/dev/null 2>&1
rc=$?
check "without the stand-in the video check is the failure, exit code 1" \
  '[ "$rc" -eq 1 ] && grep -q "(0x80070057)" "$out/result.txt"'
check "no video.mp4 from a writer that could not start" '[ ! -e "$out/video.mp4" ]'

# Wine has no text recognizer: without the stand-in the recognition check is the failure, in
# the recognition's words for the language it asks for, after the image and the video.
out="$work/without-recognizer"
ZELMOT_OCR_BED=off "$wine_run" "$exe" --smoke-test "$(win "$out")" >/dev/null 2>&1
rc=$?
check "without the recognizer the OCR check is the failure, exit code 1" \
  '[ "$rc" -eq 1 ] && [ "$(cat "$out/result.txt" 2>/dev/null)" = "Язык en-US недоступен для OCR. Установите для него распознавание текста в языковых параметрах Windows." ]'
check "the checks before it wrote their files" '[ -s "$out/image.png" ] && [ -s "$out/video.mp4" ]'

# Single instance: a second start ends at once with 0 while the first runs (before it reads
# any settings, so it needs no folder of its own).
start_program "$work/first"
check "the first instance shows its window" 'wait_for "[ -n \"\$(main_window)\" ]"'
timeout 60 "$wine_run" "$exe" >/dev/null 2>&1
check "a second instance exits 0" '[ $? -eq 0 ]'
check "the first instance is still running" '[ -n "$(program_pid)" ]'
stop_program

# A 600 MiB sparse file named .png on the command line: refused by its size, the program
# comes up and keeps running (a read of the whole file would have come first).
truncate -s 600M "$work/huge.png"
start_program "$work/huge" "$(win "$work/huge.png")"
check "with a 600 MiB image file the window still comes up" 'wait_for "[ -n \"\$(main_window)\" ]"'
sleep 2
check "and the program is still running" '[ -n "$(program_pid)" ]'
exit $fail
