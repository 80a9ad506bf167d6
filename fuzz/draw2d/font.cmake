# Font resources on arbitrary bytes. The seeds are written by the test-side font writer
# (make_font_seeds, run first as a ctest fixture); new inputs go to a corpus folder in the build
# tree. A header may claim 32767 records that are read (as zeros) past the end, so runs are few.
set(_seeds ${CMAKE_CURRENT_BINARY_DIR}/font_seeds)
set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/font_corpus)
file(MAKE_DIRECTORY ${_corpus})
add_executable(make_font_seeds ${CMAKE_CURRENT_SOURCE_DIR}/font/make_font_seeds.cpp)
target_link_libraries(make_font_seeds PRIVATE core test_support)
qv_fuzz(fuzz_font SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/font/fuzz_font.cpp LIBS draw2d)
add_test(NAME fuzz_font_seeds COMMAND make_font_seeds ${_seeds})
set_tests_properties(fuzz_font_seeds PROPERTIES LABELS fuzz FIXTURES_SETUP font_seeds)
add_test(NAME fuzz_font COMMAND fuzz_font -runs=1000 -max_len=1024 ${_corpus} ${_seeds})
set_tests_properties(fuzz_font PROPERTIES LABELS fuzz FIXTURES_REQUIRED font_seeds)
