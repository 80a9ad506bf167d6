# The game flow's states on a real controller over a test root: a file system in memory, a
# recording sound service, texts from a written archive and a scripted level world.
file(GLOB _flow_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/flow/*.cpp)
qv_test(game_flow_tests
  SOURCES ${_flow_sources}
  LIBS game wince)
