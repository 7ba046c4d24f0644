#!/usr/bin/env bash
# Builds the libFuzzer target of the record reader with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs it.
#   tests/records/fuzz/run_fuzz.sh [seconds=300] [build folder=build-records]
# The foundation and platform libraries come from an ordinary (gcc) build in
# the given folder; the record sources and the target are compiled here with
# clang, without the Shift-JIS literal option (clang has only UTF-8), which
# changes no byte the reader handles. Findings land in the work folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
seconds=${1:-300}
build="$root/${2:-build-records}"
work="$build/records-fuzz"
mkdir -p "$work/corpus"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target foundation platform >/dev/null

clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -fno-omit-frame-pointer \
  -I"$root/src" "$root"/src/records/*.cpp "$root/tests/records/fuzz/load_file_fuzz.cpp" \
  "$build/src/foundation/libfoundation.a" "$build/src/platform/libplatform.a" \
  $(pkg-config --libs sdl2 SDL2_image freetype2 fontconfig vorbisfile fluidsynth) -lpthread \
  -o "$work/records_fuzz"

# Seeds: a menu entry, a default background and a nested record of version 100.
printf '\x71\x03\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x03\x00\x00\x00ab\x00' >"$work/corpus/cmd"
printf '\x3c\x00\x00\x00\x05\x00\x00\x00\x01\x00\x00\x00\x10\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00a\x00' >"$work/corpus/background60"
printf '\x64\x00\x00\x00\x03\x00\x00\x00\x07\x05\x00\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x04\x00\x00\x00\x01\x00\x00\x00\x03\x00\x00\x00s\r\x00\x02\x00\x00\x00\x09\x00\x00\x00\x0a\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >"$work/corpus/nested100"

cd "$work"
ASAN_OPTIONS=detect_leaks=1 ./records_fuzz -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$work/" "$work/corpus"
