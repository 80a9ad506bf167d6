# Span-routine records through the real draw path: 2D, image and 3D entries on a raster context
# in the low arena. Seeds: each committed record with control bytes for each entry, written by
# make_span_draw_seeds (run first as a ctest fixture).
qv_fuzz(fuzz_span_draw
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spandraw/span_draw_fuzz.cpp
          ${PROJECT_SOURCE_DIR}/tests/renderer/arena/arena_region.cpp
  LIBS renderer ceapi)
add_executable(make_span_draw_seeds ${CMAKE_CURRENT_SOURCE_DIR}/spandraw/make_span_draw_seeds.cpp)
set(_span_draw_seeds ${CMAKE_CURRENT_BINARY_DIR}/span_draw_seeds)
set(_span_draw_corpus ${CMAKE_CURRENT_BINARY_DIR}/span_draw_corpus)
file(MAKE_DIRECTORY ${_span_draw_seeds} ${_span_draw_corpus})
file(GLOB _span_draw_records ${PROJECT_SOURCE_DIR}/renderer/spans/*.span)
add_test(NAME fuzz_span_draw_seeds COMMAND make_span_draw_seeds ${_span_draw_seeds} ${_span_draw_records})
set_tests_properties(fuzz_span_draw_seeds PROPERTIES LABELS fuzz FIXTURES_SETUP span_draw_seeds)
add_test(NAME fuzz_span_draw
  COMMAND fuzz_span_draw -runs=2000 -max_len=3100 ${_span_draw_corpus} ${_span_draw_seeds})
set_tests_properties(fuzz_span_draw PROPERTIES LABELS fuzz FIXTURES_REQUIRED span_draw_seeds)
