# The archive, entry streams, packs, directory and resource loaders (with images, palettes and
# span-routine sets through the payload hooks) on arbitrary bytes. The seed corpus is written by
# the test-side archive writer (make_archive_seeds, run first as a ctest fixture); new inputs go
# to a corpus folder in the build tree.
set(_seeds ${CMAKE_CURRENT_BINARY_DIR}/archive_seeds)
set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/archive_corpus)
file(MAKE_DIRECTORY ${_corpus})
add_executable(make_archive_seeds ${CMAKE_CURRENT_SOURCE_DIR}/archive/make_archive_seeds.cpp)
target_link_libraries(make_archive_seeds PRIVATE core test_support)
qv_fuzz(fuzz_archive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/archive/fuzz_archive.cpp LIBS core surface renderer)
add_test(NAME fuzz_archive_seeds
  COMMAND make_archive_seeds ${_seeds} ${PROJECT_SOURCE_DIR}/tests/fixtures/tone8k.ogg
          ${PROJECT_SOURCE_DIR}/renderer/spans)
set_tests_properties(fuzz_archive_seeds PROPERTIES LABELS fuzz FIXTURES_SETUP archive_seeds)
add_test(NAME fuzz_archive
  COMMAND fuzz_archive -runs=3000 -max_len=8192 ${_corpus} ${_seeds})
set_tests_properties(fuzz_archive PROPERTIES LABELS fuzz FIXTURES_REQUIRED archive_seeds)
