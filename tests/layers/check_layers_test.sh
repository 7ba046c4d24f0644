#!/usr/bin/env bash
# The layer check on a tree of three small libraries: includes downwards,
# within a library and of folders that are no library pass; one include of
# a library above fails the check, which names the file and line.
#   check_layers_test.sh <path of scripts/check_layers>
set -uo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/low" "$tree/src/mid/sub" "$tree/src/high"
echo 'set(PLAYER_LAYERS low mid high)' > "$tree/src/CMakeLists.txt"
printf '#pragma once\n#include <vector>\n' > "$tree/src/low/a.h"
printf '#include "low/a.h"\n#include "mid/sub/b.h"\n#include "gtest/gtest.h"\n// #include "high/c.h" in a comment\n' > "$tree/src/mid/sub/b.h"
printf '#include "mid/sub/b.h"\n  #  include "low/a.h"\n' > "$tree/src/high/c.cpp"

fail() { echo "FAILED: $*"; exit 1; }
out=$("$check" "$tree" 2>&1) || fail "a tree without an upward include was refused: $out"

printf '#include "low/a.h"\n#include "high/c.h"\n' > "$tree/src/mid/d.cpp"
out=$("$check" "$tree" 2>&1) && fail "an include of a higher library passed"
[[ "$out" == *"src/mid/d.cpp:2: mid includes a header of high"* ]] || fail "the report does not name the include: $out"
[[ $(grep -c . <<<"$out") -eq 1 ]] || fail "more than the one wrong include reported: $out"

printf '#include "low/a.h"\n  # include  "mid/sub/b.h"\n' > "$tree/src/low/e.cpp"
out=$("$check" "$tree" 2>&1) && fail "a spaced include of a higher library passed"
[[ "$out" == *"src/low/e.cpp:2: low includes a header of mid"* ]] || fail "the spaced include is not named: $out"
echo "passed"
