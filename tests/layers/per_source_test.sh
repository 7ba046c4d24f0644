#!/usr/bin/env bash
# The checks' cache on a small tree and a second clone of it elsewhere,
# with a tool that names the source and folder it read, and logs each call.
# The clone reads nothing again and gets results that name its own folder;
# a header changed in the clone makes only the source that reads it read
# again, while the first tree's results stay good for it; a result used
# is kept past the age the cache forgets unused ones at; two clones run at
# once each get their own results; a cache removed is made again. Then
# each thing a result depends on, changed alone, makes the sources it
# touches read again: the compile command, a system header, a new file
# found before one a source read, and a file read that is gone before
# its result is kept. A clang tool whose own parse lists what it read
# (scripts/tool_reads) gives a result that a system header changed, or a
# file found first in a folder the compiler searches, makes stale too.
#   per_source_test.sh <path of scripts/per_source> <C++ compiler>
set -uo pipefail
per_source=$1
compiler=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export PLAYER_CHECK_CACHE="$tmp/cache" TOOL_LOG="$tmp/calls"
fail() { echo "FAILED: $*"; exit 1; }
mkdir -p "$tmp/a/src" "$tmp/a/inc" "$tmp/a/build" "$tmp/system"
printf '#pragma once\nint One();\n' > "$tmp/a/src/one.h"
printf '#include "one.h"\nint One() { return 1; }\n' > "$tmp/a/src/one.cpp"
printf '#pragma once\nint Two();\n' > "$tmp/a/inc/two.h"
printf '#pragma once\nint System();\n' > "$tmp/system/system.h"
printf '#include <vector>\n#include <system.h>\n#include "two.h"\nint Two() { return 2; }\n' > "$tmp/a/src/two.cpp"
# The tool lists the file TOOL_READS as the only one it read, if set.
cat > "$tmp/tool" <<'TOOL'
#!/usr/bin/env bash
echo "$1" >> "$TOOL_LOG"
echo "$1 read in $PER_SOURCE_DIRECTORY"
[[ -z "${TOOL_READS:-}" ]] || echo "$TOOL_READS" > "$PER_SOURCE_FILES"
TOOL
chmod +x "$tmp/tool"
tool=$tmp/tool
flags=""
database() {  # database <tree>: its two sources, as a build of it compiles them (with $flags)
  local source comma=""
  {
    echo "["
    for source in one two; do
      printf '%s{\n  "directory": "%s",\n  "command": "%s",\n  "file": "%s"\n}\n' "$comma" "$1/build" \
        "$compiler -std=c++20 $flags -I$1/src -I$1/inc -isystem $tmp/system -o $source.o -c $1/src/$source.cpp" "$1/src/$source.cpp"
      comma=","
    done
    echo "]"
  } > "$1/build/compile_commands.json"
}
calls() { [[ -f "$TOOL_LOG" ]] && grep -c . "$TOOL_LOG" || echo 0; }
run() {  # run <tree> [calls]: the tool over the tree's sources reads [calls] of them, and each result names the tree
  local calls_before results
  calls_before=$(calls)
  printf '%s\n' "$1/src/one.cpp" "$1/src/two.cpp" |
    "$per_source" --db "$1/build/compile_commands.json" --root "$1" --cache test --key version \
      --out "$1/out" -- "$tool" || fail "per_source failed on $1"
  results=$(cat "$1/out/1" "$1/out/2" "$1"/out/*.errors)
  [[ "$results" == "$1/src/one.cpp read in $1/build"$'\n'"$1/src/two.cpp read in $1/build" ]] ||
    fail "the results in $1 are not its own: $results"
  [[ $# -lt 2 || $(($(calls) - calls_before)) -eq $2 ]] || fail "$1: $(($(calls) - calls_before)) sources read, not $2"
}
database "$tmp/a"
run "$tmp/a" 2
run "$tmp/a" 0
cp -r "$tmp/a" "$tmp/b"
database "$tmp/b"
run "$tmp/b" 0
printf '#pragma once\nint One();\nint Three();\n' > "$tmp/b/src/one.h"
run "$tmp/b" 1
run "$tmp/a" 0
run "$tmp/b" 0

# Everything grown old, then the first tree's results used: the second's
# own result for one.cpp is forgotten, two.cpp's (the same for both) not.
find "$PLAYER_CHECK_CACHE" -mindepth 1 -exec touch -d '40 days ago' {} +
run "$tmp/a" 0
run "$tmp/b" 1

rm -rf "$PLAYER_CHECK_CACHE"
run "$tmp/a" &
run "$tmp/b" &
wait -n && wait -n || exit 1
run "$tmp/a" 0
run "$tmp/b" 0

# One change at a time, and the sources of the first tree it makes read
# again.
flags=-DCHANGED
database "$tmp/a"
run "$tmp/a" 2
flags=""
database "$tmp/a"
run "$tmp/a" 0
printf '#pragma once\nint System(int);\n' > "$tmp/system/system.h"
run "$tmp/a" 1
# two.h in the source's own folder is found before the one in inc.
cp "$tmp/a/inc/two.h" "$tmp/a/src/two.h"
run "$tmp/a" 2
rm "$tmp/a/src/two.h"
run "$tmp/a" 0
rm -rf "$PLAYER_CHECK_CACHE"
TOOL_READS="$tmp/a/src/gone.h" run "$tmp/a" 2
run "$tmp/a" 2

# The clang tool, with a folder searched first that holds nothing the
# sources read.
cat > "$tmp/clang_tool" <<'TOOL'
#!/usr/bin/env bash
echo "$1" >> "$TOOL_LOG"
echo "$1 read in $PER_SOURCE_DIRECTORY"
eval "\"\$TOOL_READS_SCRIPT\" \"\$1\" clang++ ${PER_SOURCE_COMMAND#* } -fsyntax-only -v -H"
TOOL
chmod +x "$tmp/clang_tool"
export TOOL_READS_SCRIPT="${per_source%/*}/tool_reads"
tool=$tmp/clang_tool
mkdir -p "$tmp/a/first"
flags="-I$tmp/a/first"
database "$tmp/a"
run "$tmp/a" 2
run "$tmp/a" 0
printf '#pragma once\nint System(long);\n' > "$tmp/system/system.h"
run "$tmp/a" 1
cp "$tmp/a/inc/two.h" "$tmp/a/first/two.h"
run "$tmp/a" 2
rm "$tmp/a/first/two.h"
run "$tmp/a" 0
echo "passed"
