#!/usr/bin/env bash
# Builds the libFuzzer target of the player's file readers (play progress,
# ranking, options, replays) with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it.
#   tests/frontend/fuzz/run_player_files_fuzz.sh [seconds=300] [build folder=build-playerdata]
# the shell, graphics, foundation and platform come from an ordinary build in
# the given folder; the record, behaviour and front-end sources and the
# target are compiled here with clang. The target writes its own seeds first.
# Findings land in the work folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
seconds=${1:-300}
build="$root/${2:-build-playerdata}"
work="$build/player-files-fuzz"
mkdir -p "$work/corpus"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target app graphics foundation platform >/dev/null

clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -fno-omit-frame-pointer -I"$root/src" -I"$root/tests" "$root"/src/records/*.cpp "$root"/src/records/stage/*.cpp \
  "$root"/src/behaviour/*.cpp "$root"/src/frontend/*.cpp \
  "$root/tests/frontend/fuzz/player_files_fuzz.cpp" \
  "$build/src/app/libapp.a" "$build/src/graphics/libgraphics.a" \
  "$build/src/foundation/libfoundation.a" "$build/src/platform/libplatform.a" \
  $(pkg-config --libs sdl2 SDL2_image freetype2 fontconfig vorbisfile fluidsynth) -lpthread \
  -o "$work/player_files_fuzz"

PLAYER_FILES_FUZZ_SEEDS="$work/corpus" "$work/player_files_fuzz"

cd "$work"
ASAN_OPTIONS=detect_leaks=1 ./player_files_fuzz -max_total_time="$seconds" -max_len=16384 -artifact_prefix="$work/" "$work/corpus"
