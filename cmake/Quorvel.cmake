# Helpers shared by every folder's CMakeLists.txt.
#
#   qv_library(name [DEPS lib...] [SOURCES extra.cpp...])
#       Static library of every .cpp in the calling folder (not recursive) plus SOURCES.
#       Includes are written from the project root: #include "core/base/Object.h".
#   qv_test(name SOURCES a.cpp... [LIBS lib...] [ENV VAR=value...] [COMMAND_PREFIX cmd...])
#       GoogleTest executable registered with ctest as one test.
#   qv_bench(name SOURCES a.cpp... [LIBS lib...])
#       Google Benchmark program: built by every build, never run as a test.
#   qv_fuzz(name SOURCES a.cpp... [LIBS lib...])
#       libFuzzer target, built only in the fuzz build (QV_FUZZ=ON, clang).

find_package(GTest REQUIRED)
find_package(benchmark QUIET)

function(qv_library name)
  cmake_parse_arguments(QV "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND srcs ${QV_SOURCES})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${QV_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${QV_DEPS})
  endif()
endfunction()

function(qv_test name)
  cmake_parse_arguments(QV "" "" "SOURCES;LIBS;ENV;COMMAND_PREFIX" ${ARGN})
  add_executable(${name} ${QV_SOURCES})
  target_link_libraries(${name} PRIVATE ${QV_LIBS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${QV_COMMAND_PREFIX} $<TARGET_FILE:${name}>)
  if(QV_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${QV_ENV}")
  endif()
  # Two `xvfb-run -a` started at once can pick the same display number: the suites that start a
  # virtual X server run one at a time.
  if(QV_COMMAND_PREFIX MATCHES "xvfb-run")
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK virtual_x_server)
  endif()
endfunction()

# The command prefix that runs a suite under a virtual X server (xvfb-run -a, two arguments of its
# own for the server when a screen is given: "1280x1024x24", with NORESET a server that keeps
# running when its last client leaves, since each case quits SDL and a server that resets takes the
# next case's new window with it); empty without xvfb-run, where the suites skip themselves.
function(qv_xvfb_prefix out)
  cmake_parse_arguments(QV "NORESET" "SCREEN" "" ${ARGN})
  find_program(QV_XVFB_RUN xvfb-run)
  set(prefix)
  if(QV_XVFB_RUN)
    set(prefix ${QV_XVFB_RUN} -a)
    set(server)
    if(QV_SCREEN)
      set(server "-screen 0 ${QV_SCREEN}")
    endif()
    if(QV_NORESET)
      string(STRIP "${server} -noreset" server)
    endif()
    if(server)
      list(APPEND prefix -s "${server}")
    endif()
  endif()
  set(${out} ${prefix} PARENT_SCOPE)
endfunction()

function(qv_bench name)
  cmake_parse_arguments(QV "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${QV_SOURCES})
  target_link_libraries(${name} PRIVATE ${QV_LIBS} test_support benchmark::benchmark)
endfunction()

function(qv_fuzz name)
  cmake_parse_arguments(QV "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${QV_SOURCES})
  target_link_libraries(${name} PRIVATE ${QV_LIBS} test_support)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(TREMOR REQUIRED IMPORTED_TARGET vorbisidec)
pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
pkg_check_modules(X11 IMPORTED_TARGET x11 xext)
pkg_check_modules(PIXMAN IMPORTED_TARGET pixman-1)
pkg_check_modules(UNICORN IMPORTED_TARGET unicorn)
pkg_check_modules(LIBPNG IMPORTED_TARGET libpng)
find_package(Threads REQUIRED)

# A test folder: every .cpp directly in it forms one suite "<lib>_tests" linked with <lib>;
# each *.cmake file in it may add suites of its own (sources in a subfolder, so the glob
# does not take them twice).
function(qv_test_folder lib)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    qv_test(${lib}_tests SOURCES ${srcs} LIBS ${lib} ${ARGN})
  endif()
endfunction()

# A benchmark folder: every .cpp directly in it is one program "bench_<name>" (a file already
# named bench_<name>.cpp keeps its name).
function(qv_bench_folder lib)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(src ${srcs})
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "^bench_" "" stem ${stem})
    set(extra)
    if(PIXMAN_FOUND)
      list(APPEND extra PkgConfig::PIXMAN)
    endif()
    qv_bench(bench_${stem} SOURCES ${src} LIBS ${lib} ${extra} ${ARGN})
  endforeach()
endfunction()

macro(qv_include_cmake_files)
  file(GLOB _qv_extra CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(f ${_qv_extra})
    include(${f})
  endforeach()
endmacro()
