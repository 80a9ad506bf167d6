# The image span routines of renderer/spans: the checker, random spans through the interpreter
# against a native reference of the same operation, and (with Unicorn) against the emulator.
file(GLOB gc_span_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/gc_spans/*.cpp)
set(_gc_span_libs renderer surface)
if(UNICORN_FOUND)
  list(APPEND _gc_span_libs PkgConfig::UNICORN)
endif()
qv_test(draw2d_gc_span_tests SOURCES ${gc_span_sources} LIBS ${_gc_span_libs})
target_compile_definitions(draw2d_gc_span_tests PRIVATE QV_SPAN_DIR="${PROJECT_SOURCE_DIR}/renderer/spans")
if(UNICORN_FOUND)
  target_compile_definitions(draw2d_gc_span_tests PRIVATE QV_HAVE_UNICORN=1)
endif()
