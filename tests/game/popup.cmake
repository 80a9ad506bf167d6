# The popup box and the menu lists: layout, wrapping, scrolling, selection and stylus over a font
# written by the test-side writers, and drawing into software surfaces (the graphics-context
# suite's fixture) with front-end images from a written archive.
file(GLOB popup_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/popup/*.cpp)
qv_test(game_popup_tests
  SOURCES ${popup_sources} ${PROJECT_SOURCE_DIR}/tests/draw2d/gc/gc_fixture.cpp
          ${PROJECT_SOURCE_DIR}/tests/renderer/arena/arena_region.cpp
  LIBS game wince)
