# level_solver: a search for the levels' solution scripts, run by hand (not a test).
add_executable(level_solver ${CMAKE_CURRENT_SOURCE_DIR}/solver/level_solver.cpp)
target_link_libraries(level_solver PRIVATE catalogue level draw2d renderer surface core test_support GTest::gtest GTest::gtest_main)
