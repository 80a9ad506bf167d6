# The window benchmark draws as the frame benchmark does, and presents in an SDL window.
if(TARGET bench_window)
  target_sources(bench_window PRIVATE ${PROJECT_SOURCE_DIR}/tests/renderer/arena/arena_region.cpp)
  target_link_libraries(bench_window PRIVATE ceapi)
  target_compile_definitions(bench_window PRIVATE QV_SPAN_DIR="${PROJECT_SOURCE_DIR}/renderer/spans")
endif()
