#!/usr/bin/env bash
# The include check on a small tree: a file that uses what it includes
# passes; an include of the project's that nothing uses fails the check,
# which names the file, line and header (of a .cpp, its own header, or a
# header without a .cpp of its own), while an unused system include and
# one kept on purpose are not named.
#   check_includes_test.sh <path of scripts/check_includes> <C++ compiler>
set -uo pipefail
check=$1
compiler=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/low" "$tree/build"
printf '#pragma once\nstruct Point { int x; };\n' > "$tree/src/low/point.h"
printf '#pragma once\nstruct Size { int w; };\n' > "$tree/src/low/size.h"
printf '#pragma once\nstruct Registered {};\n' > "$tree/src/low/registry.h"
use() {
  printf '%s\n' "$@" > "$tree/src/low/use.cpp"
  cat > "$tree/build/compile_commands.json" <<JSON
[
{
  "directory": "$tree/build",
  "command": "$compiler -std=c++20 -I$tree/src -c $tree/src/low/use.cpp -o use.o",
  "file": "$tree/src/low/use.cpp"
}
]
JSON
}

fail() { echo "FAILED: $*"; exit 1; }
use '#include "low/point.h"' '#include <vector>' '#include "low/registry.h"  // IWYU pragma: keep' \
    'int X(Point p) { return p.x; }'
out=$("$check" "$tree/build" "$tree" 2>&1) || fail "a file that uses what it includes was refused: $out"

use '#include "low/point.h"' '#include "low/size.h"' 'int X(Point p) { return p.x; }'
out=$("$check" "$tree/build" "$tree" 2>&1) && fail "an unused include of the project passed"
[[ "$out" == *'src/low/use.cpp:2: #include "low/size.h"'* ]] || fail "the report does not name the include: $out"
[[ "$out" != *point.h* ]] || fail "a used include was named: $out"

# The header of the file's own name is read with it: its unused include
# is named too.
printf '#pragma once\n#include "low/size.h"\n#include "low/point.h"\nint X(Point p);\n' > "$tree/src/low/use.h"
use '#include "low/use.h"' 'int X(Point p) { return p.x; }'
out=$("$check" "$tree/build" "$tree" 2>&1) && fail "an unused include in the file's own header passed"
[[ "$out" == *'src/low/use.h:2: #include "low/size.h"'* ]] || fail "the header's include is not named: $out"
rm "$tree/src/low/use.h"

# A header without a .cpp of its own name is read alone, as a file of its
# folder is compiled: its unused include is named too.
printf '#pragma once\n#include "low/size.h"\n#include "low/point.h"\ninline int Y(Point p) { return p.x; }\n' > "$tree/src/low/alone.h"
use '#include "low/point.h"' 'int X(Point p) { return p.x; }'
out=$("$check" "$tree/build" "$tree" 2>&1) && fail "an unused include in a header without a .cpp passed"
[[ "$out" == *'src/low/alone.h:2: #include "low/size.h"'* ]] || fail "the lone header's include is not named: $out"
[[ $(grep -c '#include' <<<"$out") -eq 1 ]] || fail "more than the one unused include reported: $out"
rm "$tree/src/low/alone.h"

# A file the tool cannot read is an error that says so, never a pass.
use '#include "low/point.h"' 'int X(Point p) { return p.y; }'
out=$("$check" "$tree/build" "$tree" 2>&1)
[[ $? -eq 2 && "$out" == *"could not read every file"* ]] || fail "a file that does not compile passed: $out"
echo "passed"
