# The archive and sound tests read the Ogg Vorbis fixture (and the sample count that
# vorbis-tools' decoder gave for it) from the source tree.
target_compile_definitions(core_tests PRIVATE QV_FIXTURE_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
