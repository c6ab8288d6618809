# gyx_embed_file(<target> <file> HEADER <header> NAME <qualified name>)
#
# Adds to <target> a source generated at build time that defines the
# std::string_view <qualified name>, declared extern in <header>, as the bytes
# of <file> (relative to the current source directory). Editing the file
# regenerates the source.
function(gyx_embed_file target file)
  cmake_parse_arguments(ARG "" "HEADER;NAME" "" ${ARGN})
  set(input ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  get_filename_component(input_name ${file} NAME)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${input_name}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DHEADER=${ARG_HEADER}
            -DNAME=${ARG_NAME} -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
