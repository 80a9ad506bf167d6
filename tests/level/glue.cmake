# The level world over a real game controller (whose services come from the platform layer).
file(GLOB _glue_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/glue/*.cpp)
qv_test(level_glue_tests SOURCES ${_glue_sources} LIBS level game wince)
