qv_test(renderer_arena_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/arena/arena_test.cpp ${CMAKE_CURRENT_LIST_DIR}/arena/arena_region.cpp
  LIBS renderer ceapi)
