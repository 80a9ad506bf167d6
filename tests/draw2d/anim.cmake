# Animations (and text drawn through the real graphics context) over written archives, drawn
# into software surfaces with the graphics-context suite's fixture (and its span sets, for parts
# drawn turned).
file(GLOB anim_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/anim/*.cpp)
qv_test(draw2d_anim_tests
  SOURCES ${anim_sources} ${CMAKE_CURRENT_LIST_DIR}/gc/gc_fixture.cpp ${CMAKE_CURRENT_LIST_DIR}/gc/gc_span_sets.cpp
          ${PROJECT_SOURCE_DIR}/tests/renderer/arena/arena_region.cpp
  LIBS draw2d ceapi)
target_compile_definitions(draw2d_anim_tests PRIVATE QV_SPAN_DIR="${PROJECT_SOURCE_DIR}/renderer/spans")
