# The program `quorvel` on the SDL backend under a virtual X server (xvfb-run when installed, with
# a screen tall enough for the window at twice the display's size): on the generated archive it
# boots to the main menu, answered through real keys, and the window shows the same picture as
# the headless run of the same boot. Without a display, xdotool or import it skips itself.
qv_xvfb_prefix(_qv_game_sdl_prefix SCREEN 1024x1344x24)
set(_game_sdl_app_dir ${CMAKE_CURRENT_BINARY_DIR}/sdl_appdir)
qv_test(game_sdl_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sdl/menu_sdl_test.cpp
  LIBS game wince PkgConfig::LIBPNG
  ENV QUORVEL_APP_DIR=${_game_sdl_app_dir} QV_CONTENT_ARCHIVE=${QV_CONTENT_ARCHIVE}
      LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/platform/wince/sdl/lsan.supp
  COMMAND_PREFIX ${_qv_game_sdl_prefix})
target_compile_definitions(game_sdl_tests PRIVATE
  QV_SPAN_DIR="${PROJECT_SOURCE_DIR}/renderer/spans"
  QV_ROOT_APP_DIR="${_game_sdl_app_dir}"
  QV_QUORVEL_PROGRAM="$<TARGET_FILE:quorvel>"
  QV_MENU_SHOT_PNG="${CMAKE_CURRENT_BINARY_DIR}/main_menu_window.png")
add_dependencies(game_sdl_tests quorvel quorvel_big)
