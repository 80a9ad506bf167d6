# The graphics-context benchmark needs the low arena (regions from the platform substitute).
if(TARGET bench_gc)
  target_sources(bench_gc PRIVATE ${PROJECT_SOURCE_DIR}/tests/renderer/arena/arena_region.cpp)
  target_link_libraries(bench_gc PRIVATE ceapi)
endif()
