# The play field and the HUD drawn into software surfaces through the graphics context (the
# graphics-context suite's fixture), with images from a written archive, and the panel taps
# against the slot images they are drawn with.
file(GLOB level_draw_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/draw/*.cpp)
qv_test(level_draw_tests
  SOURCES ${level_draw_sources} ${PROJECT_SOURCE_DIR}/tests/draw2d/gc/gc_fixture.cpp
          ${PROJECT_SOURCE_DIR}/tests/renderer/arena/arena_region.cpp
  LIBS level ceapi)
