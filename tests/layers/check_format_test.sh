#!/usr/bin/env bash
# The format check on a small tree: files laid out as its .clang-format
# says pass; one line laid out otherwise fails the check, which names that
# file and no other.
#   check_format_test.sh <path of scripts/check_format>
set -uo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/low" "$tree/tests"
cp "$(dirname "$check")/../.clang-format" "$tree/"
printf 'int Add(int a, int b) { return a + b; }\n' > "$tree/src/low/add.cpp"
printf '#pragma once\nint Add(int a, int b);\n' > "$tree/src/low/add.h"

fail() { echo "FAILED: $*"; exit 1; }
out=$("$check" "$tree" 2>&1) || fail "a tree laid out as .clang-format says was refused: $out"

printf 'int Twice(int a)   {\n  return a*2;}\n' > "$tree/tests/twice.cpp"
out=$("$check" "$tree" 2>&1) && fail "a file laid out otherwise passed"
[[ "$out" == *"tests/twice.cpp:1:"* ]] || fail "the report does not name the file: $out"
[[ "$out" != *add.* ]] || fail "a file laid out as asked was named: $out"
rm "$tree/tests/twice.cpp"

# A file laid out otherwise in each folder the check reads, as a source
# and as a header, planted alone: each fails the check and is named.
for bad in src/low/bad.cpp src/low/bad.h tests/bad.h tools/bad.cpp bench/bad.cpp bench/bad.h; do
  mkdir -p "$(dirname "$tree/$bad")"
  printf 'int Twice(int a)   {\n  return a*2;}\n' > "$tree/$bad"
  out=$("$check" "$tree" 2>&1) && fail "$bad, laid out otherwise, passed"
  [[ "$out" == *"  $bad"* ]] || fail "$bad: the report does not name it: $out"
  rm "$tree/$bad"
done
echo "passed"
