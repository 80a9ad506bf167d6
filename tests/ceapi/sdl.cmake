# The SDL backend against a real X server: a virtual one from xvfb-run when it is installed.
# Without any display the tests skip themselves.
find_program(QV_XVFB_RUN xvfb-run)
set(_qv_sdl_prefix)
if(QV_XVFB_RUN)
  set(_qv_sdl_prefix ${QV_XVFB_RUN} -a)
endif()
qv_test(ceapi_sdl_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sdl/SdlWindowTest.cpp
  LIBS ceapi
  ENV LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/sdl/lsan.supp
  COMMAND_PREFIX ${_qv_sdl_prefix})
