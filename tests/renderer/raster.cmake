file(GLOB raster_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/raster/*.cpp)
qv_test(renderer_raster_tests
  SOURCES ${raster_sources} ${CMAKE_CURRENT_LIST_DIR}/arena/arena_region.cpp
  LIBS renderer ceapi)
