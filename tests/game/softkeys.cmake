# The soft-key bar drawn into a software surface through the graphics context (the
# graphics-context suite's fixture), with the icon strip from a written archive.
file(GLOB _softkey_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/softkeys/*.cpp)
qv_test(game_softkey_tests
  SOURCES ${_softkey_sources} ${PROJECT_SOURCE_DIR}/tests/draw2d/gc/gc_fixture.cpp
          ${PROJECT_SOURCE_DIR}/tests/renderer/arena/arena_region.cpp
  LIBS game wince)
