# What the program's --smoke-test gives today, in one place: tests/main/program_test.sh (the
# test build) and scripts/release-check (the release build) both hold the self-test to it.
# Until every step passes on the test bed (text recognition's step is not built yet), the
# self-test ends with exit code 1 and its first failure as the verdict: the video step passes
# through the bed's encoder, so that failure is the recognition step's. Once all pass this
# becomes
#   self_test_exit=0
#   self_test_verdict=OK
self_test_exit=1
self_test_verdict="Проверка OCR не выполнена: распознавание текста ещё не собрано"  # empty: any but "OK"

# self_test_as_expected EXIT_CODE VERDICT
self_test_as_expected() {
  [ "$1" -eq "$self_test_exit" ] || return 1
  if [ -n "$self_test_verdict" ]; then
    [ "$2" = "$self_test_verdict" ]
  else
    [ -n "$2" ] && [ "$2" != "OK" ]
  fi
}
