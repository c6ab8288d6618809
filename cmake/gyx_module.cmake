# gyx_module(<name> <dir> [DEPS <targets>...])
#
# One analysis or program module per folder: every .cpp in <dir> except the
# *_test.cpp files becomes the static library gyx_<name>; the *_test.cpp files
# become the test program gyx_<name>_test, registered with CTest. New files are
# picked up without editing any CMakeLists.txt.
#
# Headers are included as "<folder>/<file>.h". The include directory of a
# module holds one symbolic link, named after the folder, to the folder
# itself, so a module sees its own headers and those of the modules it lists
# in DEPS (and theirs, through the link dependencies) and nothing else: an
# include of a module that is not declared fails to build.
function(gyx_module name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(tests)
    list(REMOVE_ITEM sources ${tests})
  endif()
  get_filename_component(folder ${dir} NAME)
  set(include_dir ${CMAKE_BINARY_DIR}/include/gyx_${name})
  file(MAKE_DIRECTORY ${include_dir})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${include_dir}/${folder} SYMBOLIC)
  if(sources)
    add_library(gyx_${name} STATIC ${sources})
    target_include_directories(gyx_${name} PUBLIC ${include_dir})
    target_link_libraries(gyx_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(gyx_${name} INTERFACE)
    target_include_directories(gyx_${name} INTERFACE ${include_dir})
    target_link_libraries(gyx_${name} INTERFACE ${ARG_DEPS})
  endif()
  if(GYX_BUILD_TESTS AND tests)
    add_executable(gyx_${name}_test ${tests})
    target_link_libraries(gyx_${name}_test PRIVATE gyx_${name} GTest::gtest GTest::gtest_main)
    gtest_discover_tests(gyx_${name}_test
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
