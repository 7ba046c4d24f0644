#!/usr/bin/env bash
# Builds the libFuzzer target of the stage, common palette and world map
# readers with clang under AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs it.
#   tests/records/fuzz/run_stage_fuzz.sh [seconds=300] [build folder=build-stages]
# foundation and platform come from an ordinary build in the given folder;
# the record and behaviour sources, the sequencer and the target are compiled
# here with clang (UTF-8 literals; no byte the readers handle changes). The
# target writes its own seeds first. Findings land in the work folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
seconds=${1:-300}
build="$root/${2:-build-stages}"
work="$build/stage-fuzz"
mkdir -p "$work/corpus"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target foundation platform >/dev/null

clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -fno-omit-frame-pointer -I"$root/src" "$root"/src/records/*.cpp "$root"/src/records/stage/*.cpp \
  "$root"/src/behaviour/*.cpp "$root/src/graphics/anim_seq.cpp" \
  "$root/tests/records/fuzz/stage_fuzz.cpp" \
  "$build/src/foundation/libfoundation.a" "$build/src/platform/libplatform.a" \
  $(pkg-config --libs sdl2 SDL2_image freetype2 fontconfig vorbisfile fluidsynth) -lpthread \
  -o "$work/stage_fuzz"

STAGE_FUZZ_SEEDS="$work/corpus" "$work/stage_fuzz"

cd "$work"
ASAN_OPTIONS=detect_leaks=1 ./stage_fuzz -max_total_time="$seconds" -max_len=8192 -artifact_prefix="$work/" "$work/corpus"
