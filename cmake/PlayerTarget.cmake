# Common settings of every target of the player: warnings, strict floating
# point, and the optional sanitizer.
if(PLAYER_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PLAYER_FUZZ needs clang (libFuzzer): configure with CMAKE_CXX_COMPILER=clang++")
  endif()
  if(PLAYER_SANITIZE STREQUAL "")
    set(PLAYER_SANITIZE address)
  elseif(NOT PLAYER_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "PLAYER_FUZZ goes with the address sanitizer build only")
  endif()
endif()
set(PLAYER_SANITIZE_FLAGS "")
if(PLAYER_SANITIZE STREQUAL "address")
  set(PLAYER_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -O1)
elseif(PLAYER_SANITIZE STREQUAL "thread")
  set(PLAYER_SANITIZE_FLAGS -fsanitize=thread -fno-omit-frame-pointer -O1)
elseif(NOT PLAYER_SANITIZE STREQUAL "")
  message(FATAL_ERROR "PLAYER_SANITIZE must be address, thread or empty")
endif()
if(PLAYER_SANITIZE_FLAGS)
  add_compile_options(${PLAYER_SANITIZE_FLAGS})
  add_link_options(${PLAYER_SANITIZE_FLAGS})
endif()
# Every library carries libFuzzer's coverage; the fuzz targets link
# libFuzzer itself (tests/fuzz).
if(PLAYER_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Every target of the project (the dependencies keep their own flags):
# warnings, which stop the build, and strict floating point. Game code holds
# its texts as Shift-JIS; its non-ASCII literals are written "..."_sj
# (foundation/sjis_literal.h), which the compiler encodes to code page 932,
# so no execution character set option is needed and gcc and clang build
# the same bytes. The platform layer speaks UTF-8 to the system.
function(player_platform_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Werror
    -ffp-contract=off
    -fno-fast-math
    # A format text in Shift-JIS is a "..."_sj array, not a literal: clang
    # would warn at every such printf-style call without arguments.
    $<$<CXX_COMPILER_ID:Clang>:-Wno-format-security>)
endfunction()

function(player_target_options target)
  player_platform_options(${target})
endfunction()

# The standard headers that many of the project's sources read, parsed once
# for them all: a C++20 standard header costs most of a source's build (of
# the 2.3 s fx_tint.cpp takes, 1.6 s are the parse of the 83,000 lines it
# reads). A precompiled header holds only for the options it was made with
# (-O, which sets __OPTIMIZE__; -fPIC against -fPIE; the definitions its
# headers read), so each set of targets that build alike has its own,
# made by one target of the set and read by the others: the libraries
# (made by the first of them, whose options every library has), the
# programs, and the test programs (with GoogleTest). Every source still
# includes what it uses: include-what-you-use reads each file of src/
# without the header (scripts/check_includes), and a name used but not
# included is an error there. Only clang builds read it (the address
# sanitizer build with the fuzz targets builds from cold in 1,360 CPU
# seconds against 2,030 without it): gcc 12 loads its own (ninety
# megabytes) in as much time as it spares in parsing, and reads the
# standard string's copies inlined from it as code of ours, reporting
# bounds they cannot reach (-Warray-bounds, an error here).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(PLAYER_PRECOMPILE ON)
else()
  set(PLAYER_PRECOMPILE OFF)
endif()
set(PLAYER_PRECOMPILED_HEADERS
  <algorithm> <array> <atomic> <cerrno> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <iterator> <list> <map> <memory> <mutex> <sstream> <string>
  <string_view> <thread> <utility> <vector>)

# player_precompiled_headers(target LIBRARY|PROGRAM|TEST): the target reads
# the precompiled header of its set. The set's header is made by the target
# player_make_precompiled_headers named for the set (the libraries' by the
# first library). Where the programs build as the libraries do (no
# position-independent code: the sanitizer builds), they read the
# libraries' header. Without precompiled headers (gcc) it does nothing.
function(player_precompiled_set set out)
  if(set STREQUAL "PROGRAM" AND NOT CMAKE_POSITION_INDEPENDENT_CODE)
    set(set LIBRARY)
  endif()
  set(${out} ${set} PARENT_SCOPE)
endfunction()

function(player_precompiled_headers target set)
  if(NOT PLAYER_PRECOMPILE)
    return()
  endif()
  player_precompiled_set(${set} set)
  get_property(maker GLOBAL PROPERTY PLAYER_PRECOMPILED_${set})
  if(NOT maker)
    message(FATAL_ERROR "no target makes the precompiled header of the set ${set} for ${target}")
  endif()
  if(NOT maker STREQUAL target)
    target_precompile_headers(${target} REUSE_FROM ${maker})
  endif()
endfunction()

# player_make_precompiled_headers(target set [header...]): the target makes
# the set's precompiled header, of the standard headers and those named.
# Clang writes no time into it (-fno-pch-timestamp), so that ccache keeps
# it.
function(player_make_precompiled_headers target set)
  target_precompile_headers(${target} PRIVATE ${PLAYER_PRECOMPILED_HEADERS} ${ARGN})
  target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  set_property(GLOBAL PROPERTY PLAYER_PRECOMPILED_${set} ${target})
endfunction()

# player_precompiled_headers_maker(name set [LINK library...] [OPTIONS
# option...] [HEADERS header...]): a program of one empty source that makes
# the set's precompiled header, built with the set's options and the
# definitions of the libraries it links; none where the set reads another
# set's header, nor without precompiled headers.
function(player_precompiled_headers_maker name set)
  cmake_parse_arguments(ARG "" "" "LINK;OPTIONS;HEADERS" ${ARGN})
  player_precompiled_set(${set} own)
  if(NOT PLAYER_PRECOMPILE OR NOT own STREQUAL set)
    return()
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "int main() { return 0; }\n")
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  player_target_options(${name})
  target_compile_options(${name} PRIVATE ${ARG_OPTIONS})
  player_make_precompiled_headers(${name} ${set} ${ARG_HEADERS})
endfunction()

# player_library(name [PLATFORM] [DEPS...]): one static library of every
# .cpp file of the calling folder and its subfolders.
function(player_library name)
  cmake_parse_arguments(ARG "PLATFORM" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_PLATFORM)
    player_platform_options(${name})
  else()
    player_target_options(${name})
  endif()
  get_property(maker GLOBAL PROPERTY PLAYER_PRECOMPILED_LIBRARY)
  if(PLAYER_PRECOMPILE AND NOT maker)
    player_make_precompiled_headers(${name} LIBRARY)
  endif()
  player_precompiled_headers(${name} LIBRARY)
endfunction()
