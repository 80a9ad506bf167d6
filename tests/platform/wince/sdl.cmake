# The program entry and host on the SDL backend under a virtual X server (xvfb-run when it is
# installed): real key and click events sent through the X server must reach the stub game root
# as mapped engine events. Without any display the test skips itself.
qv_xvfb_prefix(_qv_wince_sdl_prefix SCREEN 1280x1024x24 NORESET)
qv_test(wince_sdl_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sdl/host_sdl_test.cpp
  LIBS wince
  ENV LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/sdl/lsan.supp
  COMMAND_PREFIX ${_qv_wince_sdl_prefix})
