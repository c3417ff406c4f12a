# The sample files travel beside the program, in "Samples" of its folder.
file(GLOB VELLORAN_SAMPLE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/samples/*.ogg)
set(VELLORAN_SAMPLES_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Samples)
set(VELLORAN_SAMPLE_COPIES)
foreach(sample ${VELLORAN_SAMPLE_FILES})
  get_filename_component(name "${sample}" NAME)
  set(copy "${VELLORAN_SAMPLES_DIR}/${name}")
  list(APPEND VELLORAN_SAMPLE_COPIES "${copy}")
  add_custom_command(OUTPUT "${copy}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${VELLORAN_SAMPLES_DIR}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${sample}" "${copy}"
    DEPENDS "${sample}"
    VERBATIM)
endforeach()
add_custom_target(velloran_samples ALL DEPENDS ${VELLORAN_SAMPLE_COPIES})
