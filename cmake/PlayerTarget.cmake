# Common settings of every target of the player: warnings, Shift-JIS string
# literals, strict floating point, and the optional sanitizer.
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

# Game code holds its texts as Shift-JIS: its string literals are compiled to
# code page 932. The full <chrono> header holds a literal that code page 932
# cannot express, so game code takes its time from platform/clock.h instead.
# The platform layer speaks UTF-8 to the system and keeps the compiler's
# default (player_platform_options).
function(player_platform_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra
    -ffp-contract=off
    -fno-fast-math)
endfunction()

function(player_target_options target)
  player_platform_options(${target})
  target_compile_options(${target} PRIVATE -fexec-charset=CP932)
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
