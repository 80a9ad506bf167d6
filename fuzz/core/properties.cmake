# "properties.dat" parsing on arbitrary bytes. New inputs go to a corpus folder in the build tree;
# the seeds stay read-only.
set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/properties_corpus)
file(MAKE_DIRECTORY ${_corpus})
qv_fuzz(fuzz_properties SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/properties/fuzz_properties.cpp LIBS core)
add_test(NAME fuzz_properties
  COMMAND fuzz_properties -runs=20000 -max_len=512 ${_corpus} ${CMAKE_CURRENT_SOURCE_DIR}/properties/seeds)
set_tests_properties(fuzz_properties PROPERTIES LABELS fuzz)
