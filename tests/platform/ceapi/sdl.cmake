# The SDL backend against a real X server: a virtual one from xvfb-run when it is installed.
# Without any display the tests skip themselves.
qv_xvfb_prefix(_qv_sdl_prefix SCREEN 1280x1024x24 NORESET)
qv_test(ceapi_sdl_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sdl/SdlWindowTest.cpp
  LIBS ceapi
  ENV LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/sdl/lsan.supp
  COMMAND_PREFIX ${_qv_sdl_prefix})
