# The simulation's order comes from its lists alone: its sources (the world,
# the play scene and the behaviour of its charas) use no unordered
# container, whose iteration order depends on the library and on hash
# values, and no ordered container keyed by a pointer, whose order depends
# on where the allocator put the objects. Fails naming the lines that do.
#   cmake -DSOURCE_DIR=<src> -P order_check.cmake
file(GLOB_RECURSE sources ${SOURCE_DIR}/world/*.cpp ${SOURCE_DIR}/world/*.h
  ${SOURCE_DIR}/scene/*.cpp ${SOURCE_DIR}/scene/*.h
  ${SOURCE_DIR}/behaviour/*.cpp ${SOURCE_DIR}/behaviour/*.h)
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "unordered_(map|set|multimap|multiset)|std::(set|map|multimap|multiset)<[^,>]*\\*")
  foreach(line IN LISTS lines)
    string(APPEND found "${source}: ${line}\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "the simulation iterates in an order that depends on the build or the allocator:\n${found}")
endif()
