# Random span-routine records through the set loader, the checker and the interpreter.
qv_fuzz(fuzz_span SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/span/span_fuzz.cpp LIBS renderer)
# Seeds: the committed records.
set(_span_corpus ${CMAKE_CURRENT_BINARY_DIR}/span_corpus)
file(GLOB _span_records ${PROJECT_SOURCE_DIR}/renderer/spans/*.span)
file(COPY ${_span_records} DESTINATION ${_span_corpus})
add_test(NAME fuzz_span COMMAND fuzz_span -runs=20000 -max_len=6000 ${_span_corpus})
set_tests_properties(fuzz_span PROPERTIES LABELS fuzz)
