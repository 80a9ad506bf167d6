# Textured quads against pixman's nearest-filter transforms of the same image.
if(PIXMAN_FOUND)
  file(GLOB tex_pixman_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tex_pixman/*.cpp)
  qv_test(renderer_tex_pixman_tests
    SOURCES ${tex_pixman_sources} ${CMAKE_CURRENT_LIST_DIR}/poly/poly_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/raster/raster_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/arena/arena_region.cpp
    LIBS renderer ceapi PkgConfig::PIXMAN)
  target_compile_definitions(renderer_tex_pixman_tests PRIVATE QV_SPAN_DIR="${PROJECT_SOURCE_DIR}/renderer/spans")
endif()
