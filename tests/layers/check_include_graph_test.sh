#!/usr/bin/env bash
# The layer check and the include-cycle check on one small tree, read as
# the compiler resolves its includes. The tree as made passes both: its
# includes run downwards, however spelt (<...>, "../", a name without its
# folder), the window and its own parts and a file and its test seam are
# one file, an include an #if leaves out or a comment holds is none, and
# the one cycle the list keeps is reported as kept. Then every breach is
# planted at once, and one run of each check must name each of them, and
# nothing else:
#   - upwards: a "../" include, one in angle brackets, one in a header,
#     one of the program's file directly under src/, one that only the
#     build's compiler enters (clang's preprocessor leaves it out), and one
#     in a new header that takes the place of the one an unchanged source
#     included (found first, in a folder of the includer's own folder);
#   - cycles: an include without its folder that closes a loop, a loop of
#     three files, a loop through a test seam, a kept cycle grown by a
#     file (and so its line stale).
#   check_include_graph_test.sh <scripts folder> <C++ compiler>
set -uo pipefail
scripts=$1
compiler=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
# The check keeps what it found in a cache of the test's own.
export PLAYER_CHECK_CACHE="$tree/check-cache"
fail() { echo "FAILED: $*"; exit 1; }
file() {  # file <path under src> <line>...: the file, its lines as given, then its name (gcc takes
  # two files of one text and time for one under #pragma once)
  local path=$1 folder="$tree/src/$1"
  folder=${folder%/*}
  [[ -d "$folder" ]] || mkdir -p "$folder"
  shift
  printf "%s\n" "$@" "// $path" > "$tree/src/$path"
}
database() {  # every .cpp of the tree, as the build compiles it
  local source comma=""
  mkdir -p "$tree/build"
  {
    echo "["
    while read -r source; do
      printf '%s{\n  "directory": "%s",\n  "command": "%s",\n  "file": "%s"\n}\n' "$comma" "$tree/build" \
        "$compiler -std=c++20 -I$tree/src -o x.o -c $source" "$source"
      comma=","
    done < <(find "$tree/src" -name '*.cpp' | sort)
    echo "]"
  } > "$tree/build/compile_commands.json"
}
mkdir -p "$tree/src"
echo 'set(PLAYER_LAYERS platform foundation world scene)' > "$tree/src/CMakeLists.txt"
file platform/keyboard.h '#pragma once'
file platform/keyboard_testing.h '#pragma once' '#include "platform/keyboard.h"'
file platform/keyboard.cpp '#include "platform/keyboard.h"' '#include "platform/keyboard_testing.h"' '#include "platform/messages.h"'
file platform/messages.h '#pragma once'
file platform/window.h '#pragma once' '#include "platform/keyboard.h"'
file platform/window.cpp '#include "platform/window.h"' '#include "platform/window_x11.h"' '#include "platform/window_sdl.h"'
file platform/window_x11.h '#pragma once' '#include "window.h"'
file platform/window_x11.cpp '#include "platform/window_x11.h"' '#include "platform/keyboard.h"'
file platform/window_sdl.h '#pragma once' '#include "platform/window.h"'
file platform/sound.cpp '#include "platform/messages.h"'
file foundation/text.h '#pragma once'
file foundation/text_testing.h '#pragma once' '#include "foundation/text.h"'
file foundation/text.cpp '#include "foundation/text.h"' '#include "foundation/font.h"'
file foundation/font.h '#pragma once' '#include <platform/keyboard.h>'
file world/hero.h '#pragma once' '#include "../platform/window.h"'
file world/hero.cpp '#include "world/hero.h"' '#include "foundation/text.h"' '// #include "scene/play_scene.h"' \
  '#if 0' '#include "scene/play_scene.h"' '#endif'
file world/kept_a.h '#pragma once'
file world/kept_a.cpp '#include "world/kept_a.h"' '#include "world/kept_b.h"'
file world/kept_b.h '#pragma once' '#include "world/kept_a.h"'
file world/stage.h '#pragma once'
file world/stage.cpp '#include "world/stage.h"'
file world/tri_a.h '#pragma once'
file world/tri_a.cpp '#include "world/tri_a.h"' '#include "world/tri_b.h"'
file world/tri_b.h '#pragma once'
file world/tri_c.h '#pragma once'
file world/tri_c.cpp '#include "world/tri_c.h"'
file scene/play_scene.h '#pragma once' '#include "world/hero.h"'
file scene/play_scene.cpp '#include "scene/play_scene.h"'
file program.h '#pragma once'
file main.cpp '#include "program.h"' '#include "scene/play_scene.h"'
mkdir -p "$tree/scripts"
printf '%s\n' '# the cycles kept' 'world/kept_a world/kept_b: the two halves of one record' > "$tree/scripts/check_include_cycles.kept"
database
out=$("$scripts/check_layers" "$tree/build" "$tree" 2>&1) || fail "a tree whose includes run downwards was refused: $out"
out=$("$scripts/check_include_cycles" "$tree/build" "$tree" 2>&1) || fail "a tree with only a kept cycle was refused: $out"
[[ "$out" == *"1 cycle(s) kept as $tree/scripts/check_include_cycles.kept names them: world/kept_a world/kept_b"* ]] ||
  fail "the kept cycle is not reported as kept: $out"

# Every breach at once.
file world/objects/item.cpp '  #  include "../../scene/play_scene.h"'
file platform/sound.cpp '#include "platform/messages.h"' '#include <world/hero.h>'
file world/stage.h '#pragma once' '#include "scene/play_scene.h"'
file world/score.cpp '#include "program.h"' '#ifndef __clang__' '#include "scene/play_scene.h"' '#endif'
file scene/scene/play_scene.h '#pragma once' '#include "program.h"'
file platform/keyboard.cpp '#include "platform/keyboard.h"' '#include "platform/keyboard_testing.h"' \
  '#include "platform/messages.h"' '#include "window.h"'
file world/tri_b.h '#pragma once' '#include "world/tri_c.h"'
file world/tri_c.cpp '#include "world/tri_c.h"' '#include "world/tri_a.h"'
file foundation/font.h '#pragma once' '#include <platform/keyboard.h>' '#include "foundation/text_testing.h"'
file world/kept_b.h '#pragma once' '#include "world/kept_a.h"' '#include "world/kept_c.h"'
file world/kept_c.h '#pragma once' '#include "world/kept_a.h"'
database
refused() {  # refused <check> <count> <pattern>...: the check fails, and says a
  # line like each pattern and <count> lines in all
  local check=$1 count=$2 out pattern line found
  shift 2
  out=$("$scripts/$check" "$tree/build" "$tree" 2>&1)
  [[ $? -eq 1 ]] || fail "$check passed the planted breaches or could not check them: $out"
  for pattern in "$@"; do
    found=0
    while IFS= read -r line; do
      # shellcheck disable=SC2053
      [[ "$line" == $pattern ]] && found=1
    done <<<"$out"
    [[ $found == 1 ]] || fail "$check says nothing like '$pattern': $out"
  done
  [[ $(grep -c . <<<"$out") -eq $count ]] || fail "$check said other things than the planted breaches: $out"
}
refused check_layers 6 \
  "src/world/objects/item.cpp includes src/scene/play_scene.h: world includes a file of scene, a library above it" \
  "src/platform/sound.cpp includes src/world/hero.h: platform includes a file of world, a library above it" \
  "src/world/stage.h includes src/scene/play_scene.h: world includes a file of scene, a library above it" \
  "src/world/score.cpp includes src/program.h: world includes a file of program, the program above every library" \
  "src/world/score.cpp includes src/scene/play_scene.h: world includes a file of scene, a library above it" \
  "src/scene/scene/play_scene.h includes src/program.h: scene includes a file of program, the program above every library"
refused check_include_cycles 6 \
  "a cycle of 2 files, platform/keyboard platform/window: *src/platform/keyboard.cpp includes src/platform/window.h*src/platform/window.h includes src/platform/keyboard.h*" \
  "a cycle of 3 files, world/tri_a world/tri_b world/tri_c: world/tri_a -> world/tri_b (src/world/tri_a.cpp includes src/world/tri_b.h) -> world/tri_c (src/world/tri_b.h includes src/world/tri_c.h) -> world/tri_a (src/world/tri_c.cpp includes src/world/tri_a.h)" \
  "a cycle of 2 files, foundation/font foundation/text: *src/foundation/font.h includes src/foundation/text_testing.h*" \
  "a cycle of 3 files, world/kept_a world/kept_b world/kept_c: *" \
  "4 include cycle(s) of files that include each other" \
  "$tree/scripts/check_include_cycles.kept keeps \"world/kept_a world/kept_b\", which is not a cycle of the include graph*"

# A source the preprocessor cannot read is an error that says so.
file world/broken.cpp '#include "world/missing.h"'
database
for check in check_layers check_include_cycles; do
  out=$("$scripts/$check" "$tree/build" "$tree" 2>&1)
  [[ $? -eq 2 && "$out" == *"could not read every file"* ]] || fail "$check passed a file that does not preprocess: $out"
done
echo "passed"
