# Checks of the sources themselves, run by CTest with the tests: the module
# boundaries (scripts/check-includes, and its own test against small bad
# trees) and, with GYX_CHECK_FORMAT, the layout of .clang-format.
gyx_write_module_list(${CMAKE_BINARY_DIR}/gyx_modules.json)
add_test(NAME include_boundaries
  COMMAND ${GYX_REFERENCE_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/check-includes
    ${CMAKE_BINARY_DIR}/gyx_modules.json ${PROJECT_SOURCE_DIR})
add_test(NAME include_boundaries_self_test
  COMMAND ${GYX_REFERENCE_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/check_includes_test.py)

if(GYX_CHECK_FORMAT)
  # Another version lays some constructs out differently, so 14 comes first.
  find_program(GYX_CLANG_FORMAT NAMES clang-format-14 clang-format REQUIRED)
  add_test(NAME format
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-format ${GYX_CLANG_FORMAT})
endif()
