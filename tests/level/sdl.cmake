# The program `quorvel` on the SDL backend under a virtual X server (xvfb-run when installed) plays
# into the first level of the first set through real keys; its window is compared with the
# headless run of the same path, which has the level library's world. The window's picture of the
# level is left as first_level_window.png in this build folder. Without a display, xdotool or
# import it skips itself.
qv_xvfb_prefix(_qv_level_sdl_prefix SCREEN 1024x1344x24)
set(_level_sdl_app_dir ${CMAKE_CURRENT_BINARY_DIR}/sdl_appdir)
qv_test(level_sdl_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sdl/level_sdl_test.cpp
  LIBS level game wince PkgConfig::LIBPNG
  ENV QUORVEL_APP_DIR=${_level_sdl_app_dir} QV_CONTENT_ARCHIVE=${QV_CONTENT_ARCHIVE}
      LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/platform/wince/sdl/lsan.supp
  COMMAND_PREFIX ${_qv_level_sdl_prefix})
target_compile_definitions(level_sdl_tests PRIVATE
  QV_SPAN_DIR="${PROJECT_SOURCE_DIR}/renderer/spans"
  QV_ROOT_APP_DIR="${_level_sdl_app_dir}"
  QV_QUORVEL_PROGRAM="$<TARGET_FILE:quorvel>"
  QV_LEVEL_SHOT_PNG="${CMAKE_CURRENT_BINARY_DIR}/first_level_window.png")
add_dependencies(level_sdl_tests quorvel quorvel_big)
