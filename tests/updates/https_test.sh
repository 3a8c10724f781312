#!/usr/bin/env bash
# Runs the HTTPS update tests against the local server: starts it on the loopback interface
# with the test bed's certificate, runs the Windows test program, stops the server by PID.
#   https_test.sh TEST_EXE WINE_RUN SERVER_PY
set -u
test_exe=$1 wine_run=$2 server_py=$3
ca_dir=${ZELMOT_TESTBED:-}/update-ca
if [ -z "${ZELMOT_TESTBED:-}" ] || [ ! -f "$ca_dir/server.pem" ]; then
  echo "https_test: no test bed with its certificate authority" >&2
  exit 125
fi
work=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
python3 "$server_py" "$ca_dir/server.pem" "$ca_dir/server.key" "$work/port" &
server_pid=$!
for _ in $(seq 100); do [ -f "$work/port" ] && break; sleep 0.1; done
[ -f "$work/port" ] || { echo "https_test: the server did not start" >&2; exit 1; }
ZELMOT_TEST_HTTPS_PORT=$(cat "$work/port") "$wine_run" "$test_exe" --gtest_brief=1
