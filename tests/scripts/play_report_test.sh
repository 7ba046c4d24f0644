#!/usr/bin/env bash
# scripts/play shows the report log only when this run wrote it: a start
# that fails before it writes anything (no display) leaves the log an
# earlier run wrote, which is not shown. The script runs in a copy of the
# source folder whose setup, build and program stand in: the program
# writes the log or not as the case asks.
#   play_report_test.sh <source folder>
set -uo pipefail
root=$1
source "$(dirname "$0")/stand_in_root.sh" "$root" play
mkdir -p "$work/root/build/game"
# The program: with WRITE_LOG set it writes the game's report log and ends
# with 0; without, it ends with 1 and writes nothing, as a start without a
# display does.
cat >"$work/program" <<'PROGRAM'
#!/bin/sh
if [ -n "${WRITE_LOG:-}" ]; then
  echo "App : ver 881 ($WRITE_LOG)" >"$1/Report_Game.txt"
  exit 0
fi
echo "tobimaru: no display could be opened" >&2
exit 1
PROGRAM
chmod +x "$work/program"
echo "$work/program" >"$work/root/build/program-path"
play() { "$work/root/scripts/play" 2>&1; }

out=$(WRITE_LOG=first play)
grep -q '^Report log: ' <<<"$out" || failed "a run that wrote the log did not show it: $out"
grep -q 'App : ver 881 (first)' <<<"$out" || failed "the log shown is not the run's: $out"

out=$(play)
status=$?
[[ $status == 1 ]] || failed "the failed start's status $status was not kept"
grep -q 'Report log' <<<"$out" && failed "a start that wrote nothing showed a log: $out"
grep -q 'App : ver' <<<"$out" && failed "a start that wrote nothing showed the earlier run's log: $out"

out=$(WRITE_LOG=third play)
grep -q 'App : ver 881 (third)' <<<"$out" || failed "the next run's log was not shown: $out"
[[ $fail == 0 ]] && echo "the report log is shown only when the run wrote it"
exit $fail
