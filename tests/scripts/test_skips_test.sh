#!/usr/bin/env bash
# scripts/test names every test that skipped itself, with its reason, and
# under CI=true a skip fails the run; a run without a skip says so and
# passes. The script runs in a copy of the source folder whose setup and
# build stand in, on a build folder of two tests, one of which skips
# itself when SKIP is set, saying why as GoogleTest does (as a test
# without its display does). A sanitizer build leaves out the tests that
# skip themselves under any sanitizer (valgrind's, the memory bounds'),
# so that a skip there is a real one; the gcc build runs them.
#   test_skips_test.sh <source folder>
set -uo pipefail
root=$1
source "$(dirname "$0")/stand_in_root.sh" "$root" test
cat >"$work/root/build/CTestTestfile.cmake" <<'TESTS'
add_test(Plain.Passes "true")
add_test(Plain.SkipsItself "sh" "-c" "[ -z \"$SKIP\" ] || { echo 'x_test.cpp:12: Skipped'; echo 'no display here'; exit 77; }")
set_tests_properties(Plain.SkipsItself PROPERTIES SKIP_RETURN_CODE 77)
TESTS

out=$(cd "$work" && SKIP=1 CI=true root/scripts/test 2>&1)
status=$?
[[ $status -eq 1 ]] || failed "a skip under CI ended with $status, not 1"
grep -q '^  Plain\.SkipsItself$' <<<"$out" || failed "the skipped test is not named: $out"
grep -q 'no display here' <<<"$out" || failed "the skip's reason is not shown: $out"
grep -q 'No test was skipped' <<<"$out" && failed "a skip was called no skip: $out"

out=$(cd "$work" && SKIP=1 env -u CI root/scripts/test 2>&1)
status=$?
[[ $status -eq 0 ]] || failed "a skip outside CI ended with $status, not 0"
grep -q '^  Plain\.SkipsItself$' <<<"$out" || failed "the skipped test is not named outside CI: $out"

out=$(cd "$work" && CI=true root/scripts/test 2>&1)
status=$?
[[ $status -eq 0 ]] || failed "a run without a skip ended with $status, not 0: $out"
grep -q 'No test was skipped' <<<"$out" || failed "a run without a skip does not say so: $out"

no_sanitizer=(MemoryHeadroom.IsBoundedByTheAddressSpaceLimit
  BlockMapMemory.TheEstimateIsTheMeasuredPeakWithinOneAndAHalfPercent
  DemoGame.AStageWhoseBlockMapDoesNotFitTheMemoryStopsBeforeItIsMade
  Determinism.UnderMemcheckTheCastleRunReadsNoUninitialisedValue)
for build in build-thread build-address build; do
  mkdir -p "$work/root/$build"
  {
    echo 'add_test(Plain.Passes "true")'
    for name in "${no_sanitizer[@]}"; do
      echo "add_test($name \"sh\" \"-c\" \"echo 'x_test.cpp:12: Skipped'; echo 'not in a sanitizer build'; exit 77\")"
      echo "set_tests_properties($name PROPERTIES SKIP_RETURN_CODE 77)"
    done
  } >"$work/root/$build/CTestTestfile.cmake"
done
for options in "--sanitize thread" "--sanitize address" "--fuzz"; do
  out=$(cd "$work" && CI=true root/scripts/test $options 2>&1)
  status=$?
  [[ $status -eq 0 ]] || failed "$options: the tests no sanitizer runs were run ($status): $out"
  grep -q 'out of 1$' <<<"$out" || failed "$options: not the one test that can run"
done
out=$(cd "$work" && env -u CI root/scripts/test 2>&1)
for name in "${no_sanitizer[@]}"; do
  grep -q "^  $name\$" <<<"$out" || failed "the gcc build did not run $name: $out"
done
[[ $fail -eq 0 ]] && echo "passed"
exit $fail
