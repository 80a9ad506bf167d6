# Animation resources on arbitrary bytes, each loaded from a written archive with sheet images.
# The seeds are written by the test-side animation writer (make_anim_seeds, run first as a ctest
# fixture); new inputs go to a corpus folder in the build tree.
set(_seeds ${CMAKE_CURRENT_BINARY_DIR}/anim_seeds)
set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/anim_corpus)
file(MAKE_DIRECTORY ${_corpus})
add_executable(make_anim_seeds ${CMAKE_CURRENT_SOURCE_DIR}/anim/make_anim_seeds.cpp)
target_link_libraries(make_anim_seeds PRIVATE core test_support)
qv_fuzz(fuzz_anim SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/anim/fuzz_anim.cpp LIBS draw2d)
add_test(NAME fuzz_anim_seeds COMMAND make_anim_seeds ${_seeds})
set_tests_properties(fuzz_anim_seeds PROPERTIES LABELS fuzz FIXTURES_SETUP anim_seeds)
add_test(NAME fuzz_anim COMMAND fuzz_anim -runs=3000 -max_len=1024 ${_corpus} ${_seeds})
set_tests_properties(fuzz_anim PROPERTIES LABELS fuzz FIXTURES_REQUIRED anim_seeds)
