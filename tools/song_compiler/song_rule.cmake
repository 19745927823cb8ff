# The build step that compiles assets/song/ into assets/generated/snowfield.xm
# of the build tree, as target snowfield_song. Host builds call it from
# tools/song_compiler; a cross build, which imports song_compiler from its host
# build, can include this file and call it from its own assets folder.
function(snowfield_song_rule)
  set(sources
    ${PROJECT_SOURCE_DIR}/assets/song/instruments.txt
    ${PROJECT_SOURCE_DIR}/assets/song/snowfield.score)
  set(output ${CMAKE_BINARY_DIR}/assets/generated/snowfield.xm)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets/generated
    COMMAND song_compiler ${sources} ${output}
    DEPENDS song_compiler ${sources}
    COMMENT "Compiling the song into assets/generated/snowfield.xm"
    VERBATIM)
  add_custom_target(snowfield_song ALL DEPENDS ${output})
endfunction()
