# Differential tests of the span interpreter against the Unicorn emulator (test dependency only).
if(UNICORN_FOUND)
  file(GLOB _unicorn_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unicorn/*.cpp)
  qv_test(renderer_unicorn_tests SOURCES ${_unicorn_srcs} LIBS renderer PkgConfig::UNICORN)
  target_compile_definitions(renderer_unicorn_tests PRIVATE QV_SPAN_DIR="${PROJECT_SOURCE_DIR}/renderer/spans")
endif()
