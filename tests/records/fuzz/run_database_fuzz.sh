#!/usr/bin/env bash
# Builds the libFuzzer target of the database readers with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs it.
#   tests/records/fuzz/run_database_fuzz.sh [seconds=300] [build folder=build-database]
# As run_fuzz.sh: foundation and platform come from an ordinary build in the
# given folder; the record sources, the sequencer and the target are
# compiled here with clang (UTF-8 literals; no byte the readers handle
# changes). Findings land in the work folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
seconds=${1:-300}
build="$root/${2:-build-database}"
work="$build/database-fuzz"
mkdir -p "$work/corpus"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target foundation platform >/dev/null

clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -fno-omit-frame-pointer -I"$root/src" "$root"/src/records/*.cpp "$root/src/graphics/anim_seq.cpp" \
  "$root/tests/records/fuzz/database_fuzz.cpp" \
  "$build/src/foundation/libfoundation.a" "$build/src/platform/libplatform.a" \
  $(pkg-config --libs sdl2 SDL2_image freetype2 fontconfig vorbisfile fluidsynth) -lpthread \
  -o "$work/database_fuzz"

# Seeds (list byte, then the file): an animation set of version 100 with one
# animation of one frame, a chara effect list of version 510 with a wave,
# a sword list of version 137 with one frame, and an empty music list.
printf '\x00\x64\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x04\x00\x00\x00\x08\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00a\x00\x01\x00\x00\x00\x03\x00\x00\x00\x05\x00\x00\x00\x02\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00' >"$work/corpus/animeset100"
printf '\x05\xfe\x01\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x04\x00\x00\x00\x0a\x00\x00\x00\x00\x00\x00\x00\x20\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00' >"$work/corpus/charaeffect510"
printf '\x03\x89\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x08\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x04\x00\x00\x00\x05\x00\x00\x00\x06\x00\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00' >"$work/corpus/sword137"
printf '\x09\x71\x03\x00\x00\x00\x00\x00\x00' >"$work/corpus/bgm"

cd "$work"
ASAN_OPTIONS=detect_leaks=1 ./database_fuzz -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$work/" "$work/corpus"
