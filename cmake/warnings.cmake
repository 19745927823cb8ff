# Warning flags shared by every target of the project.
add_library(snowfield_warnings INTERFACE)
if(MSVC)
  target_compile_options(snowfield_warnings INTERFACE /W4 $<$<BOOL:${SNOWFIELD_WERROR}>:/WX>)
else()
  target_compile_options(snowfield_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wno-missing-field-initializers
    $<$<BOOL:${SNOWFIELD_WERROR}>:-Werror>)
endif()

# snowfield_target(NAME): the project's usual settings for one target.
function(snowfield_target name)
  target_link_libraries(${name} PRIVATE snowfield_warnings)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# snowfield_test(NAME SOURCES... LIBS ...): one GoogleTest executable under CTest.
function(snowfield_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  snowfield_target(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
  # The discovery script flattens its properties into one list, which would
  # split a list of labels; they are set afterwards from the discovered names.
  set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${label_script}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
  # tests_LABEL builds every test of a label, so that a preset which runs one
  # label (the sanitizer presets) builds no more than that.
  foreach(label ${T_LABELS})
    snowfield_label_target(${label} ${name})
  endforeach()
endfunction()

# snowfield_test_needs(SUITE FOUND_VARIABLE WHAT PACKAGE GROUP): with the
# tests on, a suite whose dependency was not found stops the configure step,
# naming the Debian package and the group of scripts/install-deps.sh that
# brings it: a suite that cannot be built must not drop out of ctest unseen.
function(snowfield_test_needs suite found_variable what package group)
  if(NOT ${found_variable})
    message(FATAL_ERROR "${suite} need ${what} (not found): install ${package} "
      "(scripts/install-deps.sh ${group} installs it)")
  endif()
endfunction()

# Adds `target` to tests_LABEL, made on first use.
function(snowfield_label_target label target)
  if(NOT TARGET tests_${label})
    add_custom_target(tests_${label})
  endif()
  add_dependencies(tests_${label} ${target})
endfunction()
