# Sourced by scripts/testbed start. Wine has no H.264 encoder and no MP4 sink, so the bed's
# prefix loads a stand-in mfreadwrite.dll (built by the windows preset, never shipped) whose
# sink writer checks the program's calls and hands the frames to an encoder service on this
# host (ffmpeg with libx264), stopped with the bed.
mf_dll="$root/build/windows/tests/encoder_bed/mfreadwrite.dll"
if [ -f "$mf_dll" ]; then
  "$root/tests/encoder_bed/mf_stand_in.sh" "$mf_dll" "$dir" "$(cat "$dir/xvfb.pid")" || return 1
else
  echo "testbed: no $mf_dll yet (build the windows preset); recording runs on Wine's own writer" >&2
fi
