# The image tests read the committed fixtures (made by make_fixtures.py with Pillow and
# ImageMagick) and the pixels those tools reported for them.
target_compile_definitions(surface_tests PRIVATE QV_IMAGE_FIXTURE_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures/images")
