# The sound service's tests under ThreadSanitizer: the wave-out callbacks arrive on the
# substitute's callback thread while the main thread reads the voices' done flags. Registered only
# in a ThreadSanitizer build (QV_TSAN=ON), where every target is instrumented already.
if(QV_TSAN)
  add_test(NAME wince_sound_tsan COMMAND wince_tests --gtest_filter=SoundTest.*)
  set_tests_properties(wince_sound_tsan PROPERTIES
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
endif()
