# The display service on the SDL backend under a virtual X server (xvfb-run when installed): a
# known frame copied doubled onto the display surface and presented must be in the window, as a
# screenshot taken with ImageMagick's import shows. Without a display or import it skips itself.
qv_xvfb_prefix(_qv_wince_shot_prefix)
qv_test(wince_sdlshot_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sdlshot/display_sdl_shot_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/display_fixture.cpp
  LIBS wince PkgConfig::LIBPNG
  ENV LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/sdl/lsan.supp
  COMMAND_PREFIX ${_qv_wince_shot_prefix})
