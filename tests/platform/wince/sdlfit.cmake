# The SDL window on a 1024x768 desktop (a virtual X server from xvfb-run when it is installed):
# with and without a configured scale the whole window is on the screen, and a click on the right
# soft-key corner reaches the stub game root as that corner. Without any display it skips itself.
qv_xvfb_prefix(_qv_wince_fit_prefix SCREEN 1024x768x24 NORESET)
qv_test(wince_sdlfit_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sdlfit/host_fit_test.cpp
  LIBS wince
  ENV LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/sdl/lsan.supp
  COMMAND_PREFIX ${_qv_wince_fit_prefix})
