# The game's members on the real substitute: save files on real files in a scratch folder of
# the build tree (the application directory points there), sounds through the headless sound
# service and the loading thread through the platform's thread calls.
set(_game_dir ${CMAKE_CURRENT_BINARY_DIR}/controller_appdir)
file(GLOB _game_platform_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/controller/*.cpp)
qv_test(game_controller_tests
  SOURCES ${_game_platform_srcs}
  LIBS game wince
  ENV QUORVEL_APP_DIR=${_game_dir} QV_TEST_FILES_DIR=${_game_dir})
target_compile_definitions(game_controller_tests PRIVATE QV_FIXTURE_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
