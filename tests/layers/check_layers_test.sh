#!/usr/bin/env bash
# The layer check on a tree of three small libraries: includes downwards,
# within a library and of folders that are no library pass; one include of
# a library above fails the check, which names the file and line. Then a
# world library with a play scene: its scene files may include the scene's
# header, a file below the scene may not, and the list of scene files names
# only files that are there.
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
rm "$tree/src/mid/d.cpp" "$tree/src/low/e.cpp"

printf '#pragma once\n#include "low/a.h"\n#include "high/c.h"\n' > "$tree/src/low/f.h"
out=$("$check" "$tree" 2>&1) && fail "a header that includes a higher library passed"
[[ "$out" == "$tree/src/low/f.h:3: low includes a header of high, a library above it" ]] ||
  fail "the report does not name the header's include alone: $out"
rm "$tree/src/low/f.h"

mkdir -p "$tree/src/world"
printf '#pragma once\n#include "world/play_world.h"\n' > "$tree/src/world/play_scene.h"
printf '#pragma once\n' > "$tree/src/world/play_world.h"
printf '#include "world/play_scene.h"\n' > "$tree/src/world/scene.cpp"
printf '#include "world/play_world.h"\n' > "$tree/src/world/hero.cpp"
out=$("$check" "$tree" 2>&1)
[[ $? -eq 2 && "$out" == *"no 'set(PLAYER_SCENE_FILES ...)' list"* ]] || fail "a world without its list of scene files passed: $out"
echo 'set(PLAYER_SCENE_FILES scene.cpp)' > "$tree/src/world/CMakeLists.txt"
out=$("$check" "$tree" 2>&1) || fail "a scene file that includes the scene's header was refused: $out"

printf '#include "world/play_world.h"\n #include "world/play_scene.h"\n' > "$tree/src/world/hero.cpp"
out=$("$check" "$tree" 2>&1) && fail "a file below the play scene that includes its header passed"
[[ "$out" == *"src/world/hero.cpp:2: a file below the play scene includes its header"* ]] ||
  fail "the report does not name the include: $out"
[[ $(grep -c . <<<"$out") -eq 1 ]] || fail "more than the one wrong include reported: $out"

printf '#include "world/play_world.h"\n' > "$tree/src/world/hero.cpp"
echo 'set(PLAYER_SCENE_FILES scene.cpp gone.cpp)' > "$tree/src/world/CMakeLists.txt"
out=$("$check" "$tree" 2>&1) && fail "a list of scene files naming a file that is not there passed"
[[ "$out" == *"PLAYER_SCENE_FILES names gone.cpp"* ]] || fail "the missing scene file is not named: $out"

# Only the files the list names, by their place under src/world, may
# include the scene's header: each of these, planted alone, is a file below
# the scene and is named.
rm "$tree/src/world/scene.cpp"
printf '#include "world/play_scene.h"\n' > "$tree/src/world/play_draw.cpp"
printf '#include "world/play_scene.h"\n' > "$tree/src/world/stage.cpp"
echo 'set(PLAYER_SCENE_FILES play_draw.cpp stage.cpp)' > "$tree/src/world/CMakeLists.txt"
out=$("$check" "$tree" 2>&1) || fail "the scene files of the list were refused: $out"
breaches=(
  "draw.cpp"          # its name is a part of a scene file's name
  "old_stage.cpp"     # its name holds a scene file's name
  "hero.h"            # a header
  "objects/stage.cpp" # a scene file's name in another folder
)
for breach in "${breaches[@]}"; do
  mkdir -p "$(dirname "$tree/src/world/$breach")"
  printf '#pragma once\n#include "world/play_scene.h"\n' > "$tree/src/world/$breach"
  out=$("$check" "$tree" 2>&1) && fail "$breach, below the play scene, includes its header and passed"
  [[ "$out" == "$tree/src/world/$breach:2: a file below the play scene includes its header world/play_scene.h" ]] ||
    fail "$breach: the report does not name its include alone: $out"
  rm "$tree/src/world/$breach"
done
echo "passed"
