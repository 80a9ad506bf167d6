# The platform's file system on the real file system: the application directory is pointed at a
# scratch folder of the build tree through the substitute's override.
set(_files_dir ${CMAKE_CURRENT_BINARY_DIR}/files_appdir)
qv_test(wince_files_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/files/filesystem_test.cpp
  LIBS wince
  ENV QUORVEL_APP_DIR=${_files_dir} QV_TEST_FILES_DIR=${_files_dir})
