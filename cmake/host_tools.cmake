# The asset generators in tools/ must run on the build machine, also when the
# program itself is cross-compiled. A host build exports its tool executables;
# a cross build configures and builds that host build in its own tree, imports
# the tools under their usual target names and rebuilds them before use, so
# `COMMAND font_gen` and `DEPENDS font_gen` work unchanged in both builds.

set(SNOWFIELD_HOST_TOOLS_FILE snowfield-host-tools.cmake)

# The executables among the targets CANDIDATES.
function(snowfield_keep_executables candidates out)
  set(found)
  foreach(target IN LISTS candidates)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every executable target defined in DIR or below it.
function(snowfield_collect_executables dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  snowfield_keep_executables("${targets}" found)
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    snowfield_collect_executables(${child} child_found)
    list(APPEND found ${child_found})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Host side: export the tools and give them one target to build them all.
function(snowfield_export_host_tools)
  set(tools)
  if(EXISTS ${PROJECT_SOURCE_DIR}/tools/CMakeLists.txt)
    snowfield_collect_executables(${PROJECT_SOURCE_DIR}/tools tools)
  endif()
  # The browser tests compare what the page played with the native command.
  if(TARGET pcm_blocks)
    list(APPEND tools pcm_blocks)
  endif()
  # Their sink checks compare it with the reference player's render too.
  foreach(tool openmpt_render sound_compare)
    if(TARGET ${tool})
      list(APPEND tools ${tool})
    endif()
  endforeach()
  set(file ${CMAKE_BINARY_DIR}/${SNOWFIELD_HOST_TOOLS_FILE})
  if(tools)
    export(TARGETS ${tools} FILE ${file})
    add_custom_target(snowfield_host_tools DEPENDS ${tools})
  else()
    file(WRITE ${file} "# no host tools yet\n")
    add_custom_target(snowfield_host_tools)
  endif()
endfunction()

# Cross side: a host build in BUILD_DIR, made now so that the tools exist when
# this build is generated, and remade at build time before any step uses them.
function(snowfield_import_host_tools build_dir)
  set(host_env ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX --unset=CFLAGS --unset=CXXFLAGS
                --unset=LDFLAGS)
  # The configure-time build is not under the caller's -j; keep it modest.
  set(jobs 4)
  if(DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL})
    set(jobs $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
  endif()
  if(NOT EXISTS ${build_dir}/CMakeCache.txt)
    message(STATUS "Configuring the host tools in ${build_dir}")
    execute_process(
      COMMAND ${host_env} ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${build_dir} -G Ninja
              -DCMAKE_BUILD_TYPE=Release -DSNOWFIELD_TESTS=OFF -DSNOWFIELD_BENCH=OFF
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      file(REMOVE ${build_dir}/CMakeCache.txt)
      message(FATAL_ERROR "Configuring the host tools failed")
    endif()
  endif()
  execute_process(
    COMMAND ${host_env} ${CMAKE_COMMAND} --build ${build_dir} --target snowfield_host_tools
            --parallel ${jobs}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Building the host tools failed")
  endif()

  include(${build_dir}/${SNOWFIELD_HOST_TOOLS_FILE})
  # Each tool file is a byproduct of the rebuild step, so Ninja orders every
  # command that depends on a tool after it and re-checks the tool afterwards.
  set(tool_files)
  snowfield_collect_imported_tools(tools)
  foreach(tool IN LISTS tools)
    get_target_property(configs ${tool} IMPORTED_CONFIGURATIONS)
    list(GET configs 0 config)
    get_target_property(location ${tool} IMPORTED_LOCATION_${config})
    set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${location})
    list(APPEND tool_files ${location})
  endforeach()
  add_custom_target(snowfield_host_tools
    COMMAND ${host_env} ${CMAKE_COMMAND} --build ${build_dir} --target snowfield_host_tools
    BYPRODUCTS ${tool_files}
    COMMENT "Building the host tools"
    USES_TERMINAL)
endfunction()

# The executables imported by the host tools file of this directory.
function(snowfield_collect_imported_tools out)
  get_property(targets DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY IMPORTED_TARGETS)
  snowfield_keep_executables("${targets}" found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()
