# Under ThreadSanitizer, registered only in a ThreadSanitizer build (QV_TSAN=ON):
# - the sound-loading thread against a slow decode: leaving a level load and quitting during boot
#   while the thread still decodes, and the loading screen's loads meanwhile. Built from the sound
#   controller's sources with the core and the substitute alone, like the platform's own sound test.
# - the program itself headless on the generated archive: boots, a level with its music and quits,
#   several times, with its own application directory.
if(QV_TSAN)
  qv_test(game_loader_tsan
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tsan/loader_tsan_test.cpp
            ${PROJECT_SOURCE_DIR}/game/SoundController.cpp
            ${PROJECT_SOURCE_DIR}/platform/wince/WinCEThreads.cpp
            ${PROJECT_SOURCE_DIR}/platform/wince/WinCESoundService.cpp
            ${PROJECT_SOURCE_DIR}/platform/wince/WaveVoice.cpp
    LIBS core ceapi
    ENV TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1)
  target_compile_definitions(game_loader_tsan PRIVATE QV_FIXTURE_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")

  qv_test(game_program_tsan
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tsan/program_tsan_test.cpp
    LIBS level game wince
    ENV TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
        QUORVEL_APP_DIR=${CMAKE_CURRENT_BINARY_DIR}/program_tsan_appdir QV_CONTENT_ARCHIVE=${QV_CONTENT_ARCHIVE})
  add_dependencies(game_program_tsan quorvel_big)
endif()
