#!/usr/bin/env bash
# The symbol check on two small archives: a lower one that needs only its
# own symbols passes; one that needs a function only the higher archive
# defines fails, and the report names the function.
#   check_layer_symbols_test.sh <path of scripts/check_layer_symbols> <C++ compiler>
set -uo pipefail
check=$1
cxx=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
build() {  # build <archive> <source text>
  printf '%s\n' "$2" > "$dir/$1.cpp"
  "$cxx" -c "$dir/$1.cpp" -o "$dir/$1.o" && ar rcs "$dir/$1.a" "$dir/$1.o" || fail "cannot build $1"
}
build low 'int Low() { return 1; }'
build high 'int Low(); int High() { return Low() + 1; }'
out=$("$check" "$dir/low.a" "$dir/high.a" 2>&1) || fail "a lower archive that needs nothing above was refused: $out"
build low 'int High(); int Low() { return High() - 1; }'
out=$("$check" "$dir/low.a" "$dir/high.a" 2>&1) && fail "a lower archive that calls the higher one passed"
[[ "$out" == *"low.a needs High(), defined only above it in "*"high.a"* ]] || fail "the report does not name the call: $out"

# Within an archive one object may need another's symbol: that is not
# named. A need of the middle of three archives is.
build() {  # build <archive> <source text>... (one object for each text)
  local archive=$1 n=0 objects=()
  shift
  for text in "$@"; do
    n=$((n + 1))
    printf '%s\n' "$text" > "$dir/$archive$n.cpp"
    "$cxx" -c "$dir/$archive$n.cpp" -o "$dir/$archive$n.o" || fail "cannot build $archive"
    objects+=("$dir/$archive$n.o")
  done
  rm -f "$dir/$archive.a"
  ar rcs "$dir/$archive.a" "${objects[@]}" || fail "cannot build $archive"
}
build low 'int Other(); int Low() { return Other(); }' 'int Other() { return 1; }'
build mid 'int Low(); int Mid() { return Low() + 1; }'
build high 'int Mid(); int High() { return Mid() + 1; }'
out=$("$check" "$dir/low.a" "$dir/mid.a" "$dir/high.a" 2>&1) ||
  fail "a need within an archive was refused: $out"
build low 'int Mid(); int Low() { return Mid(); }'
out=$("$check" "$dir/low.a" "$dir/mid.a" "$dir/high.a" 2>&1) && fail "a lower archive that calls the middle one passed"
[[ "$out" == *"low.a needs Mid(), defined only above it in "*"mid.a"* ]] || fail "the report does not name the call: $out"
[[ $(grep -c . <<<"$out") -eq 1 ]] || fail "more than the one wrong need reported: $out"

# Nothing to look at, or an archive that is not there, is an error that
# says so, never a pass.
out=$("$check" 2>&1) && fail "no archive passed"
[[ "$out" == *usage* ]] || fail "no archive: the message does not say how to call it: $out"
out=$("$check" "$dir/low.a" "$dir/missing.a" 2>&1) && fail "a missing archive passed"
[[ "$out" == *"no archive $dir/missing.a"* ]] || fail "a missing archive is not named: $out"
echo "passed"
