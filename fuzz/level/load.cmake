# Level loading on arbitrary level resources and stencil A, staged through a written archive. The
# seeds are written by the test-side level builder (make_level_seeds, run first as a ctest
# fixture); new inputs go to a corpus folder in the build tree.
set(_seeds ${CMAKE_CURRENT_BINARY_DIR}/level_seeds)
set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/level_corpus)
file(MAKE_DIRECTORY ${_corpus})
add_executable(make_level_seeds ${CMAKE_CURRENT_SOURCE_DIR}/load/make_level_seeds.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/load/level_input.cpp)
target_link_libraries(make_level_seeds PRIVATE core test_support)
qv_fuzz(fuzz_level_load SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/load/fuzz_level_load.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/load/level_input.cpp LIBS level)
add_test(NAME fuzz_level_seeds COMMAND make_level_seeds ${_seeds})
set_tests_properties(fuzz_level_seeds PROPERTIES LABELS fuzz FIXTURES_SETUP level_seeds)
add_test(NAME fuzz_level_load COMMAND fuzz_level_load -runs=3000 -max_len=4096 ${_corpus} ${_seeds})
set_tests_properties(fuzz_level_load PROPERTIES LABELS fuzz FIXTURES_REQUIRED level_seeds)
