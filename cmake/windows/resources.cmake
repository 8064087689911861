# Windows programs carry a manifest (run as the invoker, long paths, UTF-8 as the active code
# page) and version information, compiled into each .exe by windres from program.rc.in.
enable_language(RC)

function(glyph_windows_resources target description)
  set(GLYPH_RC_NAME ${target})
  set(GLYPH_RC_DESCRIPTION "${description}")
  set(GLYPH_RC_VERSION ${PROJECT_VERSION})
  string(REPLACE "." "," GLYPH_RC_COMMAS ${PROJECT_VERSION})
  set(dir ${CMAKE_BINARY_DIR}/generated/windows)
  set(GLYPH_RC_MANIFEST ${dir}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${GLYPH_RC_MANIFEST}
                 @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
endfunction()
