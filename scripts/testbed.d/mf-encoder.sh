# Sourced by scripts/testbed start: the bed's encoder stand-in (tests/encoder_bed/install.sh,
# as scripts/run installs it), whose service ends with the bed's display.
mf_dll="$root/build/windows/tests/encoder_bed/mfreadwrite.dll"
if [ -f "$mf_dll" ]; then
  "$root/tests/encoder_bed/install.sh" "$mf_dll" "$dir" "$(cat "$dir/xvfb.pid")" || return 1
else
  echo "testbed: no $mf_dll yet (build the windows preset); recording runs on Wine's own writer" >&2
fi
