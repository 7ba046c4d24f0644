#!/usr/bin/env bash
# Builds the libFuzzer target of the flow readers with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs it.
#   tests/behaviour/fuzz/run_flow_fuzz.sh [seconds=300] [build folder=build-behaviour]
# Foundation and platform come from an ordinary build in the given folder;
# the record sources, the behaviour sources and the target are compiled here
# with clang (UTF-8 literals: only the editor labels change, which no reader
# touches). Findings land in the work folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
seconds=${1:-300}
build="$root/${2:-build-behaviour}"
work="$build/flow-fuzz"
mkdir -p "$work/corpus"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target foundation platform >/dev/null

clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -fno-omit-frame-pointer -I"$root/src" "$root"/src/records/*.cpp "$root/src/graphics/anim_seq.cpp" \
  "$root"/src/behaviour/*.cpp "$root/tests/behaviour/fuzz/flow_fuzz.cpp" \
  "$build/src/foundation/libfoundation.a" "$build/src/platform/libplatform.a" \
  $(pkg-config --libs sdl2 SDL2_image freetype2 fontconfig vorbisfile fluidsynth) -lpthread \
  -o "$work/flow_fuzz"

# Seeds: an empty flow list of version 881; a version-881 flow with one jump
# command of five parameters; a version-500 list of one flow whose command
# (old kind 31) carries 14 parameters.
printf '\x71\x03\x00\x00\x00\x00\x00\x00' >"$work/corpus/empty881"
printf '\x71\x03\x00\x00\x0a\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x08\x00\x00\x00\x00\x0a\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x05\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x04\x00\x00\x00\x05\x00\x00\x00' >"$work/corpus/flow881"
printf '\xf4\x01\x00\x00\x01\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x08\x00\x00\x00\x00\x1f\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0e\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x04\x00\x00\x00\x05\x00\x00\x00\x06\x00\x00\x00\x07\x00\x00\x00\x08\x00\x00\x00\x09\x00\x00\x00\x0a\x00\x00\x00\x0b\x00\x00\x00\x0c\x00\x00\x00\x0d\x00\x00\x00\x0e\x00\x00\x00' >"$work/corpus/list500"

cd "$work"
ASAN_OPTIONS=detect_leaks=1 ./flow_fuzz -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$work/" "$work/corpus"
