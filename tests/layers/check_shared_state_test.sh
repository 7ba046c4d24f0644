#!/usr/bin/env bash
# The shared-state check on a tree of two small libraries and a README with
# the table: reads of a listed global from any library (and through a
# pointer whose target the table lists, `*g_lpBox`), and the writes the
# table names, pass. Every kind of write, planted at once in a library the
# table does not name and in the program (a file directly under src/),
# fails the check in one run that names each write's file, line, library
# and global; so does a global written from two libraries and not listed.
# Untrue rows, planted at once, fail it too: a global no library defines,
# the wrong home, a library that writes none of its globals; a word that
# is no library is an error. The runs after the first read their files
# from the check's cache, unless the check reads them another way.
#   check_shared_state_test.sh <path of scripts/check_shared_state> <C++ compiler>
set -uo pipefail
check=$1
compiler=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
# The check keeps what it found in a cache of the test's own.
export PLAYER_CHECK_CACHE="$tree/check-cache"
fail() { echo "FAILED: $*"; exit 1; }
mkdir -p "$tree/src/low" "$tree/src/high" "$tree/build"
echo 'set(PLAYER_LAYERS low high)' > "$tree/src/CMakeLists.txt"
cat > "$tree/src/low/state.h" <<'CPP'
#pragma once
#include <string>
#include <vector>
struct Box {
  int n = 0;
  int cells[4] = {};
  void Set(int v) { n = v; }
  int Get() const { return n; }
};
extern Box g_Box;
extern std::vector<int> g_List;
extern std::string g_Name;
extern int g_Shared;
extern int g_Count;
extern int* g_lpCount;
extern Box* g_lpBox;
void Touch(Box& box);
int Look(const Box& box);
// Inline code of a header counts for the header's library, whoever
// includes it.
inline void ResetBox() { g_Box.n = 0; }
CPP
cat > "$tree/src/low/state.cpp" <<'CPP'
#include "low/state.h"
Box g_Box;
std::vector<int> g_List;
std::string g_Name;
int g_Shared = 0;
int g_Count = 0;
int* g_lpCount = &g_Count;
Box* g_lpBox = &g_Box;
void Touch(Box& box) { box.n = 1; }
int Look(const Box& box) { return box.n; }
void Start() {
  g_Box.Set(1);
  g_List.push_back(1);
  g_Name = "low";
  g_Shared = 1;
  g_Count = 1;
  g_lpBox->n = 2;
}
CPP
# Every way of reading, and a write the table names.
cat > "$tree/src/high/use.cpp" <<'CPP'
#include <algorithm>
#include "low/state.h"
int Use() {
  int a = g_Box.n + g_Box.cells[1] + g_Box.Get() + Look(g_Box);
  const int* cells = g_Box.cells;
  const Box* box = &g_Box;
  const Box& same = g_Box;
  for (int v : g_List) a += v;
  for (const int& v : g_List) a += v;
  a += static_cast<int>(g_List.size()) + g_List[0] + *g_List.begin() + g_List.back();
  a += static_cast<int>(g_Name.size()) + std::max(g_Shared, a);
  *g_lpCount = 2;  // writes what the global points at, not the global
  ResetBox();
  g_Shared = 2;
  return a + cells[0] + box->n + same.n;
}
#ifdef SHARED_STATE_READ_ANOTHER_WAY
void Another() { g_Name = "another"; }
#endif
int UseThrough() {
  const Box* box = g_lpBox;
  return g_lpBox->n + g_lpBox->Get() + Look(*g_lpBox) + box->n;
}
// A function that returns a reference, with a lambda in it that returns a
// copy, and a constructor that keeps a pointer to const.
int& Cell(int* cells) {
  auto copy = [] { return g_Box.n; };
  return cells[copy()];
}
struct View {
  const int* cells;
  View() : cells(g_Box.cells) {}
};
CPP
cat > "$tree/README.md" <<'MD'
# A project

### State shared across the libraries

| object | defined in | written by | why there |
|---|---|---|---|
| `g_Box`, `g_List` (a list), `g_Name` | low | low (its start) | the low library's own |
| `g_Shared` | low | low (its start) and high (its use) | both |
| `*g_lpBox` (the box it points at) | low | low (its start) | what a global points at, listed |

## Next
| `g_Count` | low | low, high | outside the table's section |
MD
plant=""
compile() {
  local file comma=""
  {
    echo "["
    for file in low/state.cpp high/use.cpp $plant; do
      printf '%s{\n  "directory": "%s",\n  "command": "%s",\n  "file": "%s"\n}\n' "$comma" "$tree/build" \
        "$compiler -std=c++20 -I$tree/src -o x.o -c $tree/src/$file" "$tree/src/$file"
      comma=","
    done
    echo "]"
  } > "$tree/build/compile_commands.json"
}
compile
# The check runs from a copy in the tree (with the scripts it calls), so
# that its reading can be changed in place below; the copy put back is
# the check as it is, and finds what it kept before the change.
copy="$tree/scripts"
mkdir -p "$copy"
cp "$check" "$(dirname "$check")/per_source" "$(dirname "$check")/huge_heap" "$(dirname "$check")/tool_reads" "$copy/"
original=$check
check="$copy/check_shared_state"
out=$("$check" "$tree/build" "$tree" 2>&1) || fail "reads and the writes the table names were refused: $out"

# A check whose way of reading a file changed reads it again, however warm
# its cache: its reading is changed in place to a define under which the
# tree writes what the table forbids.
sed -i 's/--extra-arg=-w /--extra-arg=-w --extra-arg=-DSHARED_STATE_READ_ANOTHER_WAY /' "$check"
grep -q SHARED_STATE_READ_ANOTHER_WAY "$check" || fail "the copy's reading could not be changed"
out=$("$check" "$tree/build" "$tree" 2>&1)
[[ $? -eq 1 && "$out" == *"src/high/use.cpp:18: high writes g_Name,"* ]] ||
  fail "a check that reads the files another way gave its old result: $out"
cp "$original" "$check"

# Every write at once, each on a line of its own in high, which the table
# does not name for g_Box, g_List, g_Name or what g_lpBox points at (a
# write through the pointer, or a copy of it that can write); one in the
# program (a file directly under src/); and a global the table does not
# list, written from a second library. One run names each of them, and
# nothing else.
writes=(
  'g_Box.n = 1;'
  'g_Box.cells[2] += 1;'
  '++g_Box.n;'
  'g_Box.Set(2);'
  'Touch(g_Box);'
  'int* p = &g_Box.n; *p = 1;'
  'struct Keep { int* p; Keep() : p(&g_Box.n) {} } keep; *keep.p = 1;'
  'Box& b = g_Box; b.n = 1;'
  'std::fill(g_Box.cells, g_Box.cells + 4, 0);'
  'Box moved = std::move(g_Box);'
  'g_List.push_back(2);'
  'g_List[0] = 2;'
  'g_List.back() = 2;'
  'for (int& v : g_List) v = 0;'
  'g_Name += "x";'
  'g_Name = "high";'
  'auto get = []() -> std::string& { return g_Name; }; get() = "x";'
  'g_lpBox->n = 1;'
  'g_lpBox->cells[1] = 1;'
  'g_lpBox->Set(2);'
  '*g_lpBox = Box();'
  'Touch(*g_lpBox);'
  'Box* copy = g_lpBox; copy->n = 1;'
  'auto through = []() -> Box* { return g_lpBox; }; through()->n = 1;'
)
{
  printf '#include <algorithm>\n#include <utility>\n#include "low/state.h"\nvoid Plant() {\n'
  printf '  { %s }\n' "${writes[@]}"
  printf '  g_Count = 3;\n}\n'
} > "$tree/src/high/plant.cpp"
printf '#include "low/state.h"\nint main() {\n  g_Name = "program";\n}\n' > "$tree/src/main.cpp"
plant="high/plant.cpp main.cpp"
compile
out=$("$check" "$tree/build" "$tree" 2>&1)
[[ $? -eq 1 ]] || fail "the planted writes passed or could not be checked: $out"
expected=()
for i in "${!writes[@]}"; do
  global=$(grep -o 'g_[A-Za-z]*' <<<"${writes[$i]}" | head -1)
  [[ "$global" != g_lp* ]] || global="*$global"  # what the pointer points at
  expected+=("src/high/plant.cpp:$((i + 5)): high writes $global, which the README's table of shared state does not let it write")
done
count_line=$((${#writes[@]} + 5))
expected+=(
  "src/main.cpp:3: program writes g_Name, which the README's table of shared state does not let it write"
  "src/high/plant.cpp:$count_line: high writes g_Count, which is written from high low and not listed in the README's table of shared state"
  "src/low/state.cpp:7: low writes g_Count, which is written from high low and not listed in the README's table of shared state"
  "src/low/state.cpp:16: low writes g_Count, which is written from high low and not listed in the README's table of shared state"
)
for i in "${!expected[@]}"; do
  grep -qxF "${expected[$i]}" <<<"$out" || fail "the report does not say '${expected[$i]}' (${writes[$i]:-}): $out"
done
[[ $(grep -c . <<<"$out") -eq ${#expected[@]} ]] || fail "the report names more than the planted writes: $out"
rm "$tree/src/high/plant.cpp" "$tree/src/main.cpp"
plant=""
compile

# Rows that are not true.
table() {  # table <row>: the README's table with one more row
  sed -i '/^| `g_Box`/d' "$tree/README.md"
  sed -i "/^|---|/a $1" "$tree/README.md"
}
table '| `g_Box`, `g_List`, `g_Name` | low | low | the low library'"'"'s own |'
out=$("$check" "$tree/build" "$tree" 2>&1) || fail "the table put back was refused: $out"
# The three untrue rows at once: a global no library defines, the wrong
# home, a library that writes none of its row's globals.
sed -i '/^| `g_Box`/d' "$tree/README.md"
sed -i '/^|---|/a | `g_Box`, `g_Gone` | low | low | a global that is gone |\n| `g_List` | high | low | the wrong home |\n| `g_Name` | low | low, high (it only reads) | a library that writes none |' "$tree/README.md"
out=$("$check" "$tree/build" "$tree" 2>&1)
[[ $? -eq 1 ]] || fail "the untrue rows passed or could not be checked: $out"
reports=(
  'README.md: the table names g_Gone, which no library of src/ defines'
  'README.md: the table says g_List is defined in high; it is defined in low'
  'README.md: the table names high as writing g_Name; it writes none of them'
)
for report in "${reports[@]}"; do
  grep -qxF "$report" <<<"$out" || fail "the report does not say '$report': $out"
done
[[ $(grep -c . <<<"$out") -eq ${#reports[@]} ]] || fail "the report names more than the untrue rows: $out"
sed -i '/^| `g_List` | high/d; /^| `g_Name` | low | low, high/d' "$tree/README.md"
table '| `g_Box` | low | low and hihg | a word that is no library |'
out=$("$check" "$tree/build" "$tree" 2>&1)
[[ $? -eq 2 && "$out" == *'names "hihg", which is no library'* ]] || fail "a row naming no library passed: $out"

# A file the tool cannot read is an error that says so, never a pass.
table '| `g_Box`, `g_List`, `g_Name` | low | low | the low library'"'"'s own |'
printf 'int Broken() { return missing; }\n' > "$tree/src/high/broken.cpp"
plant=high/broken.cpp
compile
out=$("$check" "$tree/build" "$tree" 2>&1)
[[ $? -eq 2 && "$out" == *"could not read every file"* ]] || fail "a file that does not compile passed: $out"
echo "passed"
