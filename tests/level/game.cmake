# The whole game played headless: the real root through the real host, with the level library's
# world, on the generated archive (copied into a scratch application directory by the tests).
# Each case is a test of its own with its own application directory, so they run side by side.
file(GLOB _game_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/game/*.cpp)
add_executable(level_game_tests ${_game_sources})
target_link_libraries(level_game_tests PRIVATE level game wince test_support GTest::gtest GTest::gmock
  GTest::gtest_main)
add_dependencies(level_game_tests quorvel_big)
foreach(_case TheFirstTutorialLevelIsDugThroughAndEndsInItsResults
              TheFirstLevelOfTheFirstSetIsWonAndItsProgressIsReadBackOnTheNextStart
              ANukeFromThePauseMenuLosesTheLevelAndTheFailureResultsOfferARetry)
  add_test(NAME level_game_${_case} COMMAND $<TARGET_FILE:level_game_tests> --gtest_filter=WholeGameTest.${_case})
  set_tests_properties(level_game_${_case} PROPERTIES ENVIRONMENT
    "QUORVEL_APP_DIR=${CMAKE_CURRENT_BINARY_DIR}/game_appdir_${_case};QV_CONTENT_ARCHIVE=${QV_CONTENT_ARCHIVE}")
endforeach()
# The help and tutorial texts against the soft keys' binding in play.
add_test(NAME level_game_key_names COMMAND $<TARGET_FILE:level_game_tests> --gtest_filter=KeyNamesGameTest.*)
set_tests_properties(level_game_key_names PROPERTIES ENVIRONMENT
  "QUORVEL_APP_DIR=${CMAKE_CURRENT_BINARY_DIR}/game_appdir_key_names;QV_CONTENT_ARCHIVE=${QV_CONTENT_ARCHIVE}")
# Each tutorial level played as a player follows its hint boxes, on the portrait and the
# landscape screen.
foreach(_case DigThroughTheMarkedBricksAndFloatDownTheDeepDrop BuildABridgeOverTheGapAndClimbTheWall
              HoldTheCrowdWhileTheBridgesAreBuiltThenBombTheBlocker OnYourOwn)
  add_test(NAME level_game_tutorial_${_case} COMMAND $<TARGET_FILE:level_game_tests> --gtest_filter=TutorialGameTest.${_case})
  set_tests_properties(level_game_tutorial_${_case} PROPERTIES ENVIRONMENT
    "QUORVEL_APP_DIR=${CMAKE_CURRENT_BINARY_DIR}/game_appdir_tutorial_${_case};QV_CONTENT_ARCHIVE=${QV_CONTENT_ARCHIVE}")
endforeach()
# Every level won with its solution script through the real root: one test a level set.
# QV_SOLUTION_LEVELS, when set, plays only the first n levels of each set; the sanitizer build,
# some ten times slower, plays the first level of each set unless told otherwise.
if(QV_SANITIZE AND NOT DEFINED QV_SOLUTION_LEVELS)
  set(QV_SOLUTION_LEVELS 1)
endif()
foreach(_set tutorial meadows caverns glacier)
  add_test(NAME level_game_solutions_${_set} COMMAND $<TARGET_FILE:level_game_tests>
    --gtest_filter=LevelSolutionGameTest.*)
  set_tests_properties(level_game_solutions_${_set} PROPERTIES ENVIRONMENT
    "QUORVEL_APP_DIR=${CMAKE_CURRENT_BINARY_DIR}/game_appdir_solutions_${_set};QV_CONTENT_ARCHIVE=${QV_CONTENT_ARCHIVE};QV_SOLUTION_SET=${_set};QV_SOLUTION_LEVELS=${QV_SOLUTION_LEVELS}")
endforeach()
