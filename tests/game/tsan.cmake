# The sound-loading thread under ThreadSanitizer against a slow decode: leaving a level load and
# quitting during boot while the thread still decodes. Registered only in a ThreadSanitizer build
# (QV_TSAN=ON). Built from the sound controller's sources with the core and the substitute alone,
# like the platform's own sound test: the rest of the libraries pull in processor-dispatched pixel
# routines that resolve before ThreadSanitizer's runtime has started.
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
endif()
