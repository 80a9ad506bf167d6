if(TARGET bench_span_interp)
  target_compile_definitions(bench_span_interp PRIVATE QV_SPAN_DIR="${PROJECT_SOURCE_DIR}/renderer/spans")
  # Regions below 4 GB for the low arena of the draw rows.
  target_sources(bench_span_interp PRIVATE ${PROJECT_SOURCE_DIR}/tests/renderer/arena/arena_region.cpp)
  target_link_libraries(bench_span_interp PRIVATE ceapi)
endif()
