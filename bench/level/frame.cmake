# The frame benchmark draws through the graphics context, which needs the low arena (regions
# from the platform substitute), and presents through the substitute's DirectDraw.
if(TARGET bench_frame)
  target_sources(bench_frame PRIVATE ${PROJECT_SOURCE_DIR}/tests/renderer/arena/arena_region.cpp)
  target_link_libraries(bench_frame PRIVATE ceapi)
endif()
if(TARGET bench_frame)
  target_compile_definitions(bench_frame PRIVATE QV_SPAN_DIR="${PROJECT_SOURCE_DIR}/renderer/spans")
endif()
