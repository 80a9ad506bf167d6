# The SDL backend against a real X server: a virtual one from xvfb-run when it is installed.
# Without any display the tests skip themselves.
# The server does not reset when its last client leaves (-noreset): each case quits SDL, and a
# server that resets then takes the next case's new window with it.
find_program(QV_XVFB_RUN xvfb-run)
set(_qv_sdl_prefix)
if(QV_XVFB_RUN)
  set(_qv_sdl_prefix ${QV_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -noreset")
endif()
qv_test(ceapi_sdl_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sdl/SdlWindowTest.cpp
  LIBS ceapi
  ENV LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/sdl/lsan.supp
  COMMAND_PREFIX ${_qv_sdl_prefix})
