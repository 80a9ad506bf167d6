# The graphics context, the Graphics record and images, drawn into software surfaces whose pixels
# lie in the low arena (regions from the platform substitute), with a raster context.
file(GLOB gc_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/gc/*.cpp)
qv_test(draw2d_gc_tests
  SOURCES ${gc_sources} ${PROJECT_SOURCE_DIR}/tests/renderer/arena/arena_region.cpp
  LIBS draw2d ceapi)
# core (ResourceTypes) and renderer (SpanRoutineSet) both define createSpanRoutineSet(int32_t);
# until one of them is renamed, a program that uses both the resource manager and span sets
# only links with the first definition taken.
target_link_options(draw2d_gc_tests PRIVATE -Wl,--allow-multiple-definition)
