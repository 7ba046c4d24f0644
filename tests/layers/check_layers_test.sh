#!/usr/bin/env bash
# The layer check on a tree of three small libraries: includes downwards,
# within a library and of folders that are no library pass; one include of
# a library above fails the check, which names the file and line. Then the
# world with the play scene above it: the scene includes the world's
# headers, and a file of the world that includes the scene's is named.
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

# The play scene is a library of its own above the world: the scene may
# include the world's headers; a file of the world that includes the
# scene's header, wherever it lies in the world's folder, is named.
rm -r "$tree/src/low" "$tree/src/mid" "$tree/src/high"
echo 'set(PLAYER_LAYERS playerdata world scene behaviour)' > "$tree/src/CMakeLists.txt"
mkdir -p "$tree/src/world" "$tree/src/scene"
printf '#pragma once\n' > "$tree/src/world/play_world.h"
printf '#include "world/play_world.h"\n' > "$tree/src/world/hero.cpp"
printf '#pragma once\n#include "world/play_world.h"\n' > "$tree/src/scene/play_scene.h"
printf '#include "scene/play_scene.h"\n#include "world/play_world.h"\n' > "$tree/src/scene/play_scene.cpp"
out=$("$check" "$tree" 2>&1) || fail "a scene that includes the world's headers was refused: $out"
breaches=(
  "hero.cpp"          # a source of the world
  "hero.h"            # a header
  "objects/stage.cpp" # a file in a folder of the world
)
for breach in "${breaches[@]}"; do
  mkdir -p "$(dirname "$tree/src/world/$breach")"
  printf '#pragma once\n#include "scene/play_scene.h"\n' > "$tree/src/world/$breach"
  out=$("$check" "$tree" 2>&1) && fail "$breach, a file of the world, includes the scene's header and passed"
  [[ "$out" == "$tree/src/world/$breach:2: world includes a header of scene, a library above it" ]] ||
    fail "$breach: the report does not name its include alone: $out"
  printf '#include "world/play_world.h"\n' > "$tree/src/world/$breach"
done
echo "passed"
