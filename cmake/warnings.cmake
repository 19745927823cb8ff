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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
endfunction()
