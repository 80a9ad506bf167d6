# The game root driven through the real host on the headless substitute, and the program itself.
# The application directory is a scratch folder of the build tree; the archive and the
# configuration files are written there by the tests. One test boots the generated archive and
# leaves the main menu's frame as main_menu_headless.png in this build folder.
set(_root_app_dir ${CMAKE_CURRENT_BINARY_DIR}/root_appdir)
file(GLOB _root_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/root/*.cpp)
qv_test(game_root_tests
  SOURCES ${_root_sources}
  LIBS game wince
  ENV QUORVEL_APP_DIR=${_root_app_dir} QV_CONTENT_ARCHIVE=${QV_CONTENT_ARCHIVE})
target_compile_definitions(game_root_tests PRIVATE
  QV_SPAN_DIR="${PROJECT_SOURCE_DIR}/renderer/spans"
  QV_ROOT_APP_DIR="${_root_app_dir}"
  QV_QUORVEL_PROGRAM="$<TARGET_FILE:quorvel>"
  QV_MENU_FRAME_PNG="${CMAKE_CURRENT_BINARY_DIR}/main_menu_headless.png")
add_dependencies(game_root_tests quorvel quorvel_big)
