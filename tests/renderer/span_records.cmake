# Committed span-routine records: re-assemble each source and fail when the committed record
# differs from it. Needs the ARM cross-assembler; without it only the committed records are tested.
target_compile_definitions(renderer_tests PRIVATE QV_SPAN_DIR="${PROJECT_SOURCE_DIR}/renderer/spans")

find_program(QV_ARM_AS arm-none-eabi-as)
find_program(QV_ARM_OBJCOPY arm-none-eabi-objcopy)
find_program(QV_ARM_READELF arm-none-eabi-readelf)
find_package(Python3 COMPONENTS Interpreter)
if(QV_ARM_AS AND QV_ARM_OBJCOPY AND QV_ARM_READELF AND Python3_Interpreter_FOUND)
  set(_span_dir ${PROJECT_SOURCE_DIR}/renderer/spans)
  file(GLOB _span_sources CONFIGURE_DEPENDS ${_span_dir}/*.s)
  file(GLOB _span_includes CONFIGURE_DEPENDS ${_span_dir}/*.inc)
  set(_span_built)
  foreach(src ${_span_sources})
    get_filename_component(stem ${src} NAME_WE)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/spans/${stem}.span)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/spans
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/spanpack.py
              --as ${QV_ARM_AS} --objcopy ${QV_ARM_OBJCOPY} --readelf ${QV_ARM_READELF}
              -I ${_span_dir} ${src} ${out}
      DEPENDS ${src} ${_span_includes} ${PROJECT_SOURCE_DIR}/tools/spanpack.py
      COMMENT "Assembling span routine ${stem}")
    list(APPEND _span_built ${out})
    add_test(NAME span_record_${stem}_current
             COMMAND ${CMAKE_COMMAND} -E compare_files ${out} ${_span_dir}/${stem}.span)
  endforeach()
  add_custom_target(span_records ALL DEPENDS ${_span_built})
endif()
