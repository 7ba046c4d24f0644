#!/usr/bin/env bash
# Builds the libFuzzer target of the project settings reader with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs it.
#   tests/records/fuzz/run_settings_fuzz.sh [seconds=300] [build folder=build-settings]
# As run_fuzz.sh: foundation and platform come from an ordinary build in the
# given folder; the record sources, the sequencer they use and the target
# are compiled here with clang (UTF-8 literals; no byte the reader handles
# changes). Findings land in the work folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
seconds=${1:-300}
build="$root/${2:-build-settings}"
work="$build/settings-fuzz"
mkdir -p "$work/corpus"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target foundation platform >/dev/null

clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -fno-omit-frame-pointer -I"$root/src" "$root"/src/records/*.cpp "$root/src/graphics/anim_seq.cpp" \
  "$root/tests/records/fuzz/system_data_fuzz.cpp" \
  "$build/src/foundation/libfoundation.a" "$build/src/platform/libplatform.a" \
  $(pkg-config --libs sdl2 SDL2_image freetype2 fontconfig vorbisfile fluidsynth) -lpthread \
  -o "$work/settings_fuzz"

# Seeds, written value by value.
i32() {
  for v in "$@"; do
    printf '%b' "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $(((v >> 8) & 255)) $(((v >> 16) & 255)) $(((v >> 24) & 255)))"
  done
}
zeros() { for ((i = 0; i < $1; ++i)); do i32 0; done; }
str() { i32 $((${#1} + 1)); [ -z "$1" ] || printf '%s\0' "$1"; }
# Version 881: every field, a caption, and each list with one element.
{
  i32 881 81; zeros 28; printf '\x00\xb1\x00'; zeros 50
  i32 1; str caption
  i32 2; printf '\x01\x00'                    # carry flags
  i32 1; printf '\x01'                        # miss flags
  i32 1 6 1 1 4 0 33 1 1; str HP              # status items
  i32 4 5 5 5 99 4 1 1 1 1                    # lives, unlimited lives
  i32 1 1 1 0 5; printf '\x01\x01\x01\x00\x00'  # rankings
  i32 2; str a; str ""                         # texts
  i32 1; str "wave\\se.wav"                     # system sounds
  i32 4 3 -1 0 1; i32 4; printf '\x01\x01\x01\x01'
  for menu in 1 1 1; do i32 $menu 1 1 1; str entry; done
  i32 1; str mode
  i32 2 2 0 2 2; str Direct3D; str ""; i32 2 1 0 2; str FreeStage; str stage
} >"$work/corpus/full881"
# Version 160: a few fields, the lists of that version, texts and keys.
{
  i32 160 8 1 2 3 4 5 6 7 8 0
  i32 3; printf '\x01\x00\x01'
  i32 1 3 1 1 2 1; str item
  i32 2 3 3
  i32 12; for t in 0 1 2 3 4 5 6 7 8 9 10 11; do str "t$t"; done
  i32 0 0 0 0 0
  i32 3; for k in WindowMode Bpp VSync; do i32 2 0 3 2; str $k; str ""; done
} >"$work/corpus/old160"
# Version 240: the field that 221 to 259 held.
{ i32 240 30; zeros 25; printf '\x01\x02\x03'; zeros 2; i32 0; zeros 13; } >"$work/corpus/old240"

cd "$work"
ASAN_OPTIONS=detect_leaks=1 ./settings_fuzz -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$work/" "$work/corpus"
