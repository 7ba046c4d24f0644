#!/usr/bin/env bash
# Every command of the README's fenced blocks is run, in a form that ends by
# itself, here or by .ci/run; a command that neither runs fails the test,
# so that a README command cannot be wrong unseen.
#   readme_commands_test.sh <source folder> <build folder>
set -uo pipefail
root=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
failed() { echo "FAILED: $*"; fail=1; }
export PLAYER_INSTANCE_LOCK="$work/player.lock" PLAYER_HEADLESS=1
# The program's path as the README names it: build/ and where the build
# says it put the program.
program=$(cat "$build/program-path")
named="build/${program#"$build"/}"
grep -q "\`$named\`" "$root/README.md" || failed "the README does not name the program $named"
# A game to stand for the README's ~/Games/MyGame, played once so that its
# data folder is made; the stage named is its first one.
mkdir -p "$work/Games"
cp -r "$build/game" "$work/Games/MyGame"
rm -rf "$work/Games/MyGame/data" "$work/Games/MyGame/user_data" "$work/Games/MyGame/Report_Game.txt"
ci_runs() { grep -qF -- "$1" "$root/.ci/run" || failed "README: '$line' is run neither here nor by .ci/run"; }
commands=$(awk '/^```/ { inside = !inside; next } inside' "$root/README.md")
while IFS= read -r line; do
  [[ -n "$line" ]] || continue
  command=${line%%#*}
  command=${command%"${command##*[![:space:]]}"}
  echo "== $command"
  case "$command" in
    "scripts/play") ci_runs '"$root/scripts/play" --headless --fixed-clock --frames' ;;
    "scripts/test") ci_runs '"$root/scripts/test"' ;;
    "scripts/test --fuzz") ci_runs '"$root/scripts/test" --fuzz' ;;
    "scripts/build") ci_runs '"$root/scripts/test"' ;;  # scripts/test builds with it
    scripts/fuzz\ *) ci_runs "\"\$root/scripts/fuzz\" $(awk '{ print $2 }' <<<"$command")" ;;
    "scripts/bench")
      # Built, not run: every benchmark program is there.
      ls "$build"/bench/bench_* >/dev/null 2>&1 || failed "no benchmark program was built" ;;
    build/*)
      rest=${command#build/}
      if [[ "$command" == *stg4* ]]; then
        stage=$(awk '{ print $3 }' <<<"$command")
        mkdir -p "$work/Games/MyGame/$(dirname "$stage")"
        cp "$build/game/default/stg4/c01-1.stg4_000" "$work/Games/MyGame/$stage"
      fi
      (cd "$work" && HOME="$work" eval "\"$build\"/$rest --headless --fixed-clock --frames 30") >"$work/out" 2>&1 ||
        failed "'$command' did not end with 0: $(cat "$work/out")"
      [[ -d "$work/Games/MyGame/data" ]] || failed "'$command' did not play the game" ;;
    "sudo cmake --install build --prefix "*)
      prefix=${command##* }
      DESTDIR="$work/root" cmake --install "$build" --prefix "$prefix" >/dev/null || failed "'$command' failed"
      [[ -x "$work/root$prefix/games/tobimaru" ]] || failed "'$command' installed no program" ;;
    "(cd build && cpack -G DEB)")
      rm -f "$build"/tobimaru_*_amd64.deb
      (cd "$build" && cpack -G DEB >/dev/null) || failed "'$command' failed"
      ls "$build"/tobimaru_*_amd64.deb >/dev/null 2>&1 || failed "'$command' left no build/tobimaru_<version>_amd64.deb"
      rm -f "$build"/tobimaru_*_amd64.deb ;;
    "scripts/check_format")
      (cd "$root" && $command) >"$work/out" 2>&1 || failed "'$command' did not end with 0: $(tail -5 "$work/out")" ;;
    scripts/check_*" build")
      # Minutes each: the test command runs them on this build.
      tests=$(ctest --test-dir "$build" -N -V 2>/dev/null)
      grep -qF "Test command: $root/${command% build} \"$build\"" <<<"$tests" ||
        failed "'$command' is run by no test of this build" ;;
    "ctest --test-dir build -R 'LayerCheck|CodeCheck'")
      # Listed, not run (the test command runs them): it names a test of
      # every check (each scripts/check_*, as the build finds them), and
      # the README says what each does.
      listed=$(ctest --test-dir "$build" -N -V -R 'LayerCheck|CodeCheck' 2>/dev/null)
      for check in "$root"/scripts/check_*; do
        [[ "$check" != *.kept ]] || continue
        check=${check##*/}
        grep -qE "Test command: $root/scripts/$check( |\$)" <<<"$listed" || failed "'$command' runs no test of scripts/$check"
        grep -qF "\`scripts/$check" "$root/README.md" || failed "the README does not say what scripts/$check does"
      done ;;
    *) failed "README: '$command' is run by no test (add it to tests/readme/readme_commands_test.sh)" ;;
  esac
done <<<"$commands"
[[ $fail == 0 ]] && echo "every README command ran"
exit $fail
