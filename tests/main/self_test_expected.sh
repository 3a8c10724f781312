# What the program's --smoke-test gives, in one place: tests/main/program_test.sh (the test
# build) and scripts/release-check (the release build) both hold the self-test to it. On the
# test bed, with its stand-in encoder and recognizer, every step passes.
self_test_exit=0
self_test_verdict=OK  # empty would mean: any verdict but "OK"

# self_test_as_expected EXIT_CODE VERDICT
self_test_as_expected() {
  [ "$1" -eq "$self_test_exit" ] || return 1
  if [ -n "$self_test_verdict" ]; then
    [ "$2" = "$self_test_verdict" ]
  else
    [ -n "$2" ] && [ "$2" != "OK" ]
  fi
}
