# The sound service's tests under ThreadSanitizer: the wave-out callbacks arrive on the
# substitute's callback thread while the main thread reads the voices' done flags. Registered only
# in a ThreadSanitizer build (QV_TSAN=ON). The program is built from the sound sources alone, with
# the core and the substitute.
if(QV_TSAN)
  qv_test(wince_sound_tsan
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sound_test.cpp
            ${PROJECT_SOURCE_DIR}/platform/wince/WinCESoundService.cpp
            ${PROJECT_SOURCE_DIR}/platform/wince/WaveVoice.cpp
    LIBS core ceapi
    ENV TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1)
endif()
