# The SDL backend against a real X server: a virtual one from xvfb-run when it is installed.
# Without any display the tests skip themselves.
qv_xvfb_prefix(_qv_sdl_prefix SCREEN 1280x1024x24 NORESET)
qv_test(ceapi_sdl_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sdl/SdlWindowTest.cpp
  LIBS ceapi
  ENV LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/sdl/lsan.supp
  COMMAND_PREFIX ${_qv_sdl_prefix})
# The present compared pixel for pixel with the window, on servers of 24 and 16 bits.
foreach(_qv_depth 24 16)
  qv_xvfb_prefix(_qv_present_prefix SCREEN 1280x1024x${_qv_depth} NORESET)
  qv_test(ceapi_sdl_present_${_qv_depth}_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sdl/SdlPresentTest.cpp
    LIBS ceapi PkgConfig::LIBPNG
    ENV LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/sdl/lsan.supp
    COMMAND_PREFIX ${_qv_present_prefix})
endforeach()
