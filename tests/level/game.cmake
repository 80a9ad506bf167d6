# The whole game played headless: the real root through the real host, with the level library's
# world, on the generated archive (copied into a scratch application directory by the tests).
set(_game_app_dir ${CMAKE_CURRENT_BINARY_DIR}/game_appdir)
file(GLOB _game_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/game/*.cpp)
qv_test(level_game_tests
  SOURCES ${_game_sources}
  LIBS level game wince
  ENV QUORVEL_APP_DIR=${_game_app_dir} QV_CONTENT_ARCHIVE=${QV_CONTENT_ARCHIVE})
target_compile_definitions(level_game_tests PRIVATE
  QV_SPAN_DIR="${PROJECT_SOURCE_DIR}/renderer/spans"
  QV_ROOT_APP_DIR="${_game_app_dir}")
add_dependencies(level_game_tests quorvel_big)
