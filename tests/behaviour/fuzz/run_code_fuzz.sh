#!/usr/bin/env bash
# Builds the libFuzzer target of the code language with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs it.
#   tests/behaviour/fuzz/run_code_fuzz.sh [seconds=300] [build folder=build-behaviour]
# Foundation and platform come from an ordinary build in the given folder;
# the record sources, the behaviour sources the statements need and the
# target are compiled here with clang (UTF-8 literals: only the texts of the
# error boxes change, which the target does not read). Findings land in the
# work folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
seconds=${1:-300}
build="$root/${2:-build-behaviour}"
work="$build/code-fuzz"
mkdir -p "$work/corpus"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target foundation platform >/dev/null

behaviour="$root/src/behaviour"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -fno-omit-frame-pointer -I"$root/src" -I"$root/tests" "$root"/src/records/*.cpp "$root/src/graphics/anim_seq.cpp" \
  "$behaviour"/{code_lang,status_ops,cond,flow,flow_refs,flow_vocab,ed_move,ed_shot}.cpp \
  "$root/tests/behaviour/fuzz/code_fuzz.cpp" \
  "$build/src/foundation/libfoundation.a" "$build/src/platform/libplatform.a" \
  $(pkg-config --libs sdl2 SDL2_image freetype2 fontconfig vorbisfile fluidsynth) -lpthread \
  -o "$work/code_fuzz"

# Seeds (the switch byte, then the statement): arithmetic with a group,
# statuses of targets and the hero, rand with nested arguments, system
# values under unlimited lives, and a statement of the old reduction.
printf '\x00v1 = (1 + 2) * 3 - C5 / 2' >"$work/corpus/arith"
printf '\x10tg.hp = tg2.hp + pl.mhp %% 7' >"$work/corpus/targets"
printf '\x00S5 = rand(rand(1, 3), (6)) + S5' >"$work/corpus/rand"
printf '\x0clife = life - 1 scrlx = time * 2' >"$work/corpus/system"
printf '\x01v1 = 2 * 3 + 1 = 4' >"$work/corpus/old"

cd "$work"
ASAN_OPTIONS=detect_leaks=1 ./code_fuzz -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$work/" "$work/corpus"
