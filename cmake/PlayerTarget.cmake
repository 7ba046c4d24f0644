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
endfunction()
