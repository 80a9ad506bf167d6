# The graphics context, the Graphics record and images, drawn into software surfaces whose pixels
# lie in the low arena (regions from the platform substitute), with a raster context.
file(GLOB gc_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/gc/*.cpp)
qv_test(draw2d_gc_tests
  SOURCES ${gc_sources} ${PROJECT_SOURCE_DIR}/tests/renderer/arena/arena_region.cpp
  LIBS draw2d ceapi)
target_compile_definitions(draw2d_gc_tests PRIVATE QV_SPAN_DIR="${PROJECT_SOURCE_DIR}/renderer/spans")
