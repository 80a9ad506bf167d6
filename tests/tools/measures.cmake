# The themed sets measured as puzzles on their committed solutions: one test a set, so that the
# sets' replays run side by side.
add_executable(content_measures_tests ${CMAKE_CURRENT_SOURCE_DIR}/measures/content_measures_test.cpp)
target_link_libraries(content_measures_tests PRIVATE catalogue level draw2d renderer surface core test_support
  GTest::gtest GTest::gtest_main)
add_dependencies(content_measures_tests quorvel_big)
foreach(_set meadows glacier caverns)
  add_test(NAME content_measures_${_set} COMMAND $<TARGET_FILE:content_measures_tests>)
  set_tests_properties(content_measures_${_set} PROPERTIES ENVIRONMENT
    "QV_CONTENT_ARCHIVE=${QV_CONTENT_ARCHIVE};QV_MEASURE_SET=${_set}")
endforeach()
