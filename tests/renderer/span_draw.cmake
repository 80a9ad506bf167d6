# The interpreter on a real raster context in the low arena: the draw's memory, disabling.
file(GLOB _span_draw_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/span_draw/*.cpp)
qv_test(renderer_span_draw_tests
  SOURCES ${_span_draw_sources} ${CMAKE_CURRENT_LIST_DIR}/raster/raster_fixture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/arena/arena_region.cpp
  LIBS renderer ceapi)
target_compile_definitions(renderer_span_draw_tests PRIVATE QV_SPAN_DIR="${PROJECT_SOURCE_DIR}/renderer/spans")
