# gyx_module(<name> <dir> [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
#
# One analysis or program module per folder: every .cpp in <dir> except the
# *_test.cpp files becomes the static library gyx_<name>; the *_test.cpp files
# become the test program gyx_<name>_test, registered with CTest. New files are
# picked up without editing any CMakeLists.txt.
#
# Headers are included as "<folder>/<file>.h". The include directory of a
# module holds one symbolic link, named after the folder, to the folder
# itself, so a module sees its own headers and those of the modules it links
# and nothing else: an include of a module that it does not reach fails to
# build. DEPS are what the module's headers include: whoever links the module
# sees them too. PRIVATE_DEPS are what only its .cpp files (and its tests)
# include: linked, but hidden from the modules above. scripts/check-includes
# holds every module to declaring each module it includes itself.
function(gyx_module name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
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
    target_link_libraries(gyx_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    if(ARG_PRIVATE_DEPS)
      message(FATAL_ERROR "gyx_module(${name}): a module of headers alone has no PRIVATE_DEPS")
    endif()
    add_library(gyx_${name} INTERFACE)
    target_include_directories(gyx_${name} INTERFACE ${include_dir})
    target_link_libraries(gyx_${name} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY GYX_MODULES gyx_${name})
  set_property(TARGET gyx_${name} PROPERTY GYX_MODULE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(GYX_BUILD_TESTS AND tests)
    add_executable(gyx_${name}_test ${tests})
    target_link_libraries(gyx_${name}_test PRIVATE gyx_${name} ${ARG_PRIVATE_DEPS}
      GTest::gtest GTest::gtest_main)
    gtest_discover_tests(gyx_${name}_test
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# gyx_write_module_list(<file>)
#
# Writes, as JSON, every module's folder and the modules and libraries it
# links publicly and privately, as they stand once every CMakeLists.txt has
# run: the input of scripts/check-includes.
function(gyx_write_module_list file)
  get_property(modules GLOBAL PROPERTY GYX_MODULES)
  set(entries "")
  foreach(module ${modules})
    get_target_property(dir ${module} GYX_MODULE_DIR)
    get_target_property(kind ${module} TYPE)
    get_target_property(interface ${module} INTERFACE_LINK_LIBRARIES)
    # A static library lists its private links as $<LINK_ONLY:...> in its
    # interface; everything else there is public.
    set(public "")
    foreach(dep ${interface})
      if(dep AND NOT dep MATCHES "^\\$<LINK_ONLY:")
        string(APPEND public "\"${dep}\", ")
      endif()
    endforeach()
    set(private "")
    if(NOT kind STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${module} LINK_LIBRARIES)
      foreach(dep ${direct})
        if(dep AND NOT "${dep}" IN_LIST interface)
          string(APPEND private "\"${dep}\", ")
        endif()
      endforeach()
    endif()
    string(REGEX REPLACE ", $" "" public "${public}")
    string(REGEX REPLACE ", $" "" private "${private}")
    # Paths may hold the two characters that JSON strings escape.
    string(REPLACE "\\" "\\\\" dir "${dir}")
    string(REPLACE "\"" "\\\"" dir "${dir}")
    string(APPEND entries "    {\"name\": \"${module}\", \"dir\": \"${dir}\",\n"
      "     \"public\": [${public}],\n     \"private\": [${private}]},\n")
  endforeach()
  string(REGEX REPLACE ",\n$" "\n" entries "${entries}")
  file(WRITE ${file} "{\"modules\": [\n${entries}]}\n")
endfunction()
