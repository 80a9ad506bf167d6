# Pipeline, rasteriser, spans and texturing, display devices and start-up: everything drawn into
# render targets of the low arena through a raster context.
file(GLOB poly_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/poly/*.cpp)
qv_test(renderer_poly_tests
  SOURCES ${poly_sources} ${CMAKE_CURRENT_LIST_DIR}/raster/raster_fixture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/arena/arena_region.cpp
  LIBS renderer ceapi)
target_compile_definitions(renderer_poly_tests PRIVATE QV_SPAN_DIR="${PROJECT_SOURCE_DIR}/renderer/spans")
