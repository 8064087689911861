# Installing and packaging: a Debian package on Linux, a zip archive on Windows.
#
# Linux: programs in bin/, man pages in share/man/man1/, the README and the example font in
# share/doc/glyphpeek/. Windows users unpack the zip anywhere, so everything sits at its top: the
# three programs, the README and the example font beside them.
include(GNUInstallDirs)

set(GLYPH_PACKAGE_CONTACT "glyphpeek maintainers <glyphpeek@example.org>"
    CACHE STRING "Maintainer named in the packages")

if(WIN32)
  set(glyph_bin_dir .)
  set(glyph_doc_dir .)
else()
  set(glyph_bin_dir ${CMAKE_INSTALL_BINDIR})
  set(glyph_doc_dir ${CMAKE_INSTALL_DOCDIR})
endif()

install(TARGETS glyphpeek glyphpack glyphkit RUNTIME DESTINATION ${glyph_bin_dir})
install(FILES README.md examples/vesper8.fon examples/vesper8.txt DESTINATION ${glyph_doc_dir})

if(NOT WIN32)
  # Installed compressed, as man pages are on Debian; -n keeps the archive free of time stamps.
  set(glyph_man_pages)
  foreach(page glyphpeek.1 glyphpack.1 glyphkit.1)
    set(gz ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${gz}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
      COMMAND gzip -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/man/${page} > ${gz}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/${page}
      VERBATIM)
    list(APPEND glyph_man_pages ${gz})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${glyph_man_pages})
  install(FILES ${glyph_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME glyphpeek)
set(CPACK_PACKAGE_VENDOR "the glyphpeek authors")
set(CPACK_PACKAGE_CONTACT "${GLYPH_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and editor for Vesperlane FON bitmap fonts")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "glyphpeek prints a Vesperlane FON font file as a plain-text listing, with\n"
  "every glyph drawn in '#' and '.'; glyphpack reads such a listing back, after\n"
  "it was edited in any text editor, and writes the FON file. A font that goes\n"
  "through both tools unchanged comes back byte for byte. glyphkit checks\n"
  "listings and fonts, shows a text set in a font, compares two fonts, and\n"
  "extracts and patches a few glyphs at a time.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
