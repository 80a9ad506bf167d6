if(TARGET bench_bench_span_interp)
  target_compile_definitions(bench_bench_span_interp PRIVATE QV_SPAN_DIR="${PROJECT_SOURCE_DIR}/renderer/spans")
endif()
