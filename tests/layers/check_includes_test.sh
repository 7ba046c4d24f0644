#!/usr/bin/env bash
# The include check on a small tree: a file that uses what it includes
# passes; the includes of the project's that nothing uses, planted at once
# (in a .cpp, its own header, a header without a .cpp of its own and one
# whose .cpp is not built), fail the check in one run, which names the
# file, line and header of each, while an unused system include and one
# kept on purpose are not named. A file that cannot be read without
# the build's precompiled header is an error.
#   check_includes_test.sh <path of scripts/check_includes> <C++ compiler>
set -uo pipefail
check=$1
compiler=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
# The check keeps what it found in a cache of the test's own.
export PLAYER_CHECK_CACHE="$tree/check-cache"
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
  "command": "$compiler -std=c++20 -I$tree/src ${precompiled:-}-c $tree/src/low/use.cpp -o use.o",
  "file": "$tree/src/low/use.cpp"
}
]
JSON
}

fail() { echo "FAILED: $*"; exit 1; }
use '#include "low/point.h"' '#include <vector>' '#include "low/registry.h"  // IWYU pragma: keep' \
    'int X(Point p) { return p.x; }'
out=$("$check" "$tree/build" "$tree" 2>&1) || fail "a file that uses what it includes was refused: $out"

# Every unused include at once: one in a .cpp, one in the header of its
# own name (read with it), one in a header without a .cpp of its own name
# and one in a header whose .cpp the build does not compile (each read
# alone, as a file of its folder is compiled). One run names each, and
# nothing else: no used include, no system include, none kept.
printf '#pragma once\n#include "low/size.h"\n#include "low/point.h"\nint X(Point p);\n' > "$tree/src/low/use.h"
printf '#pragma once\n#include "low/size.h"\n#include "low/point.h"\ninline int Y(Point p) { return p.x; }\n' > "$tree/src/low/alone.h"
printf '#pragma once\n#include "low/point.h"\n#include "low/size.h"\nint Z(Point p);\n' > "$tree/src/low/spare.h"
printf '#include "low/spare.h"\nint Z(Point p) { return p.x; }\n' > "$tree/src/low/spare.cpp"
use '#include "low/use.h"' '#include "low/point.h"' '#include "low/size.h"' '#include <vector>' \
    '#include "low/registry.h"  // IWYU pragma: keep' 'int X(Point p) { return p.x; }'
out=$("$check" "$tree/build" "$tree" 2>&1) && fail "the unused includes of the project passed"
for named in 'src/low/use.cpp:3: #include "low/size.h"' 'src/low/use.h:2: #include "low/size.h"' \
             'src/low/alone.h:2: #include "low/size.h"' 'src/low/spare.h:3: #include "low/size.h"'; do
  grep -qF "$named" <<<"$out" || fail "the report does not name $named: $out"
done
[[ $(grep -c '#include' <<<"$out") -eq 4 ]] || fail "more than the four unused includes reported: $out"
rm "$tree/src/low/use.h" "$tree/src/low/alone.h" "$tree/src/low/spare.h" "$tree/src/low/spare.cpp"

# A file the tool cannot read is an error that says so, never a pass.
use '#include "low/point.h"' 'int X(Point p) { return p.y; }'
out=$("$check" "$tree/build" "$tree" 2>&1)
[[ $? -eq 2 && "$out" == *"could not read every file"* ]] || fail "a file that does not compile passed: $out"

# So is a name the file uses without including it where the build has
# every source read a precompiled header first (CMake's options for it):
# the file is read as it is written.
printf '#include <vector>\n' > "$tree/build/cmake_pch.hxx"
precompiled="-Winvalid-pch -include $tree/build/cmake_pch.hxx "
use '#include "low/point.h"' 'int X(Point p) { std::vector<int> v{p.x}; return v[0]; }'
out=$("$check" "$tree/build" "$tree" 2>&1)
[[ $? -eq 2 && "$out" == *"could not read every file"* ]] ||
  fail "a name used without its include passed beside a precompiled header: $out"
echo "passed"
