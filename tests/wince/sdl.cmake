# The program entry and host on the SDL backend under a virtual X server (xvfb-run when it is
# installed): real key and click events sent through the X server must reach the stub game root
# as mapped engine events. Without any display the test skips itself.
# The server does not reset when its last client leaves (-noreset): each case quits SDL, and a
# server that resets then takes the next case's new window with it.
find_program(QV_WINCE_XVFB_RUN xvfb-run)
set(_qv_wince_sdl_prefix)
if(QV_WINCE_XVFB_RUN)
  set(_qv_wince_sdl_prefix ${QV_WINCE_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -noreset")
endif()
qv_test(wince_sdl_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sdl/host_sdl_test.cpp
  LIBS wince
  ENV LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/sdl/lsan.supp
  COMMAND_PREFIX ${_qv_wince_sdl_prefix})
