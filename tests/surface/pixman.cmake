# Comparisons with pixman, an independent implementation of the same opaque copies, fills and
# palette lookups.
if(PIXMAN_FOUND)
  file(GLOB surface_pixman_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pixman/*.cpp)
  qv_test(surface_pixman_tests SOURCES ${surface_pixman_srcs} LIBS surface PkgConfig::PIXMAN)
endif()
