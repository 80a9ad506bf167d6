# The SDL window on a 1024x768 desktop (a virtual X server from xvfb-run when it is installed):
# with and without a configured scale the whole window is on the screen, and a click on the right
# soft-key corner reaches the stub game root as that corner. Without any display it skips itself.
# The server keeps running when its last client leaves (-noreset): each case quits SDL, and a
# server that resets then takes the next case's new window with it.
find_program(QV_WINCE_FIT_XVFB_RUN xvfb-run)
set(_qv_wince_fit_prefix)
if(QV_WINCE_FIT_XVFB_RUN)
  set(_qv_wince_fit_prefix ${QV_WINCE_FIT_XVFB_RUN} -a -s "-screen 0 1024x768x24 -noreset")
endif()
qv_test(wince_sdlfit_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sdlfit/host_fit_test.cpp
  LIBS wince
  ENV LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/sdl/lsan.supp
  COMMAND_PREFIX ${_qv_wince_fit_prefix})
