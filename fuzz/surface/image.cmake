# BMP and PNG decoding (and surface attribute pairs) on arbitrary bytes, seeded with the committed
# image fixtures. New inputs go to a corpus folder in the build tree; the seeds stay read-only.
set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/image_corpus)
file(MAKE_DIRECTORY ${_corpus})
qv_fuzz(fuzz_image SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/image/fuzz_image.cpp LIBS surface)
add_test(NAME fuzz_image
  COMMAND fuzz_image -runs=8000 -max_len=4096 ${_corpus} ${PROJECT_SOURCE_DIR}/tests/fixtures/images)
set_tests_properties(fuzz_image PROPERTIES LABELS fuzz)
