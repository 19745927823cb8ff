# The program: its shell code as a library without entry or platform
# implementation (tests link it with fakes), and the executable `snowfield`
# over the real platform layer: SDL2 windows and sound, GL and GLU taken at run time.
if(WIN32)
  return()  # shell/platform/win32 builds snowfield.exe from the same sources
endif()

add_library(snowfield_program STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app_main.cpp ${CMAKE_CURRENT_LIST_DIR}/display_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_files.cpp ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/song_watch.cpp ${CMAKE_CURRENT_LIST_DIR}/file_stamp.cpp)
snowfield_target(snowfield_program)
target_link_libraries(snowfield_program PUBLIC
  snowfield_platform_headers snowfield_shell_core snowfield_replayer snowfield_audio
  snowfield_text_check)

# The browser build links the same library into its page (shell/platform/web).
if(EMSCRIPTEN)
  return()
endif()

# GL and GLU are not linked: the program takes their calls at run time
# (shell/platform/sdl/gl_calls.cpp), so that a machine without them is told
# which is missing. GL's header comes with the GL development package.
find_package(OpenGL REQUIRED)
add_executable(snowfield ${CMAKE_CURRENT_LIST_DIR}/entry.cpp)
snowfield_target(snowfield)
target_link_libraries(snowfield PRIVATE
  snowfield_program snowfield_visuals snowfield_audio snowfield_replayer snowfield_shell_core
  snowfield_texts snowfield_assets snowfield_platform_resources
  snowfield_platform_memory snowfield_platform_clock snowfield_platform_threads
  snowfield_platform_process
  snowfield_platform_sdl_window snowfield_platform_sdl_gl snowfield_platform_sdl_audio)
