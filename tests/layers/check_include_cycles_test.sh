#!/usr/bin/env bash
# The check of files that include each other, on a small tree: includes
# that run one way pass, as do the window and its own parts; two files
# that include each other, by header or by source, fail the check, which
# names both includes; a folder left out is not looked at. A file and its
# test seam (keyboard_testing.h) are one file.
#   check_include_cycles_test.sh <path of scripts/check_include_cycles>
set -uo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/platform" "$tree/src/world"
printf '#pragma once\n#include "platform/keyboard.h"\n' > "$tree/src/platform/window.h"
printf '#include "platform/window.h"\n#include "platform/window_x11.h"\n#include "platform/window_sdl.h"\n' > "$tree/src/platform/window.cpp"
printf '#pragma once\n#include <vector>\n' > "$tree/src/platform/keyboard.h"
printf '#include "platform/keyboard.h"\n#include "platform/messages.h"\n' > "$tree/src/platform/keyboard.cpp"
printf '#pragma once\n#include "gtest/gtest.h"\n' > "$tree/src/platform/messages.h"
printf '#pragma once\n#include "platform/window.h"\n' > "$tree/src/platform/window_x11.h"
printf '#include "platform/window_x11.h"\n#include "platform/keyboard.h"\n' > "$tree/src/platform/window_x11.cpp"
printf '#pragma once\n#include "platform/window.h"\n' > "$tree/src/platform/window_sdl.h"
printf '#pragma once\n#include "platform/keyboard.h"\n#include "platform/messages.h"\n' > "$tree/src/platform/keyboard_testing.h"
printf '#include "platform/keyboard_testing.h"\n' >> "$tree/src/platform/keyboard.cpp"
printf '#pragma once\n#include "platform/window.h"\n' > "$tree/src/world/hero.h"
printf '#include "world/hero.h"\n#include "platform/keyboard.h"\n' > "$tree/src/world/hero.cpp"

fail() { echo "FAILED: $*"; exit 1; }
out=$("$check" "$tree" 2>&1) || fail "a tree whose includes run one way was refused: $out"

# Each planted alone: the file, its include, and the two places the check
# must name. A test seam is the own part of its file alone.
cases=(
  "src/platform/keyboard.cpp|#include \"platform/window.h\"|platform/keyboard and platform/window include each other: src/platform/keyboard.cpp:4, src/platform/window.h:2"
  "src/platform/keyboard.h|#include \"platform/window_x11.h\"|platform/keyboard and platform/window_x11 include each other: src/platform/keyboard.h:3, src/platform/window_x11.cpp:2"
  "src/platform/keyboard.h|  #  include \"world/hero.h\"|platform/keyboard and world/hero include each other: src/platform/keyboard.h:3, src/world/hero.cpp:2"
  "src/platform/messages.h|#include \"platform/keyboard_testing.h\"|platform/keyboard_testing and platform/messages include each other: src/platform/keyboard_testing.h:3, src/platform/messages.h:3"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file include named <<<"$c"
  cp "$tree/$file" "$tree/kept"
  printf '%s\n' "$include" >> "$tree/$file"
  out=$("$check" "$tree" 2>&1) && fail "$file: $include passed"
  [[ "$out" == *"$named"* ]] || fail "$file: the report does not name the pair: $out"
  [[ "$out" == *"1 pair(s) of files that include each other" ]] || fail "$file: not counted as one pair: $out"
  [[ "$out" != *window_sdl* && "$out" != *"window and platform/window_x11"* ]] || fail "an own part was named: $out"
  mv "$tree/kept" "$tree/$file"
done
out=$("$check" "$tree" 2>&1) || fail "the tree put back was refused: $out"

# A pair within a folder left out is not looked at; a pair with one side
# outside it still is.
printf '#include "world/hero.h"\n' > "$tree/src/world/play_world.h"
printf '#include "world/play_world.h"\n' >> "$tree/src/world/hero.cpp"
out=$("$check" "$tree" 2>&1) && fail "two files of the world that include each other passed"
[[ "$out" == *"world/hero and world/play_world include each other"* ]] || fail "the world's pair is not named: $out"
out=$("$check" --leave-out world "$tree" 2>&1) || fail "a pair in a folder left out was refused: $out"
printf '#include "world/hero.h"\n' >> "$tree/src/platform/keyboard.cpp"
out=$("$check" --leave-out world "$tree" 2>&1) && fail "a pair across a folder left out passed"
[[ "$out" == *"platform/keyboard and world/hero include each other"* ]] || fail "the pair across is not named: $out"

# A tree with no src folder, or a call it cannot read, is an error that
# says so, never a pass.
out=$("$check" "$tree/src" 2>&1)
[[ $? -eq 2 && "$out" == *"no src folder"* ]] || fail "a tree without src passed: $out"
out=$("$check" --leave-out 2>&1)
[[ $? -eq 2 && "$out" == *usage* ]] || fail "--leave-out without a folder passed: $out"
echo "passed"
