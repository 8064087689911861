# Installing and packaging: a Debian package on Linux, a zip archive on Windows.
#
# Linux: programs in bin/, man pages in share/man/man1/, the README and the example font in
# share/doc/glyphpeek/. Windows users unpack the zip anywhere, so everything sits at its top: the
# three programs (and glyphkit edit's server), the README and the example font beside them.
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

set(glyph_programs glyphpeek glyphpack)
if(GLYPH_KIT)
  list(APPEND glyph_programs glyphkit)
endif()
install(TARGETS ${glyph_programs} RUNTIME DESTINATION ${glyph_bin_dir})
# glyphkit edit's server is no command of its own: glyphkit finds it in libexec/glyphkit/ (or
# beside itself, as in the build tree and the Windows zip).
if(TARGET glyphkit-edit)
  if(WIN32)
    install(TARGETS glyphkit-edit RUNTIME DESTINATION ${glyph_bin_dir})
  else()
    install(TARGETS glyphkit-edit RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/glyphkit)
  endif()
endif()
if(NOT WIN32)
  install(FILES README.md examples/vesper8.fon examples/vesper8.txt DESTINATION ${glyph_doc_dir})
endif()

# The man pages get the project version in their title line; the tests read them from here.
foreach(page glyphpeek.1 glyphpack.1 glyphkit.1)
  configure_file(man/${page} ${CMAKE_CURRENT_BINARY_DIR}/man/${page} @ONLY)
endforeach()

# The Debian package revision: the package is 1.0.0-1, its programs 1.0.0.
set(GLYPH_DEB_RELEASE 1 CACHE STRING "Debian revision of the package")
set(GLYPH_DEB_VERSION ${PROJECT_VERSION}-${GLYPH_DEB_RELEASE})

if(WIN32)
  # The zip holds what its README points to: the licence (Debian keeps it in its copyright file
  # instead), the example font and listing, doc/ with its pictures, and the man pages as plain
  # text in man/. Every text file has CR LF line ends, as Windows editors expect.
  set(zip_dir ${CMAKE_CURRENT_BINARY_DIR}/zip)
  set(glyph_zip_texts)
  foreach(pair "README.md:README.md" "LICENSE:LICENSE.txt" "examples/vesper8.txt:vesper8.txt"
          "doc/format.md:doc/format.md" "doc/import.md:doc/import.md"
          "doc/limits.md:doc/limits.md" "doc/edit-api.md:doc/edit-api.md")
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    add_custom_command(OUTPUT ${zip_dir}/${to}
      COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_CURRENT_SOURCE_DIR}/${from} -DOUT=${zip_dir}/${to}
              -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows/crlf.cmake
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${from} VERBATIM)
    list(APPEND glyph_zip_texts ${zip_dir}/${to})
  endforeach()
  # UTF-8 text, which Notepad reads, so the accents compose places are shown, not dropped.
  find_program(GLYPH_GROFF groff)
  if(GLYPH_GROFF)
    foreach(page glyphpeek glyphpack glyphkit)
      set(raw ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.utf8)
      add_custom_command(OUTPUT ${zip_dir}/man/${page}.txt
        COMMAND ${GLYPH_GROFF} -man -Tutf8 -P-cbou ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1 > ${raw}
        COMMAND ${CMAKE_COMMAND} -DIN=${raw} -DOUT=${zip_dir}/man/${page}.txt
                -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows/crlf.cmake
        DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1 VERBATIM)
      list(APPEND glyph_zip_texts ${zip_dir}/man/${page}.txt)
    endforeach()
    install(DIRECTORY ${zip_dir}/man DESTINATION ${glyph_doc_dir})
  else()
    message(WARNING "groff was not found: the zip will not hold the man pages as text")
  endif()
  add_custom_target(zip_texts ALL DEPENDS ${glyph_zip_texts})
  install(FILES ${zip_dir}/README.md ${zip_dir}/LICENSE.txt ${zip_dir}/vesper8.txt
          examples/vesper8.fon DESTINATION ${glyph_doc_dir})
  install(FILES ${zip_dir}/doc/format.md ${zip_dir}/doc/import.md ${zip_dir}/doc/limits.md
          ${zip_dir}/doc/edit-api.md doc/vesper8-sheet.png doc/vesper8-cyr-sheet.png
          doc/vesper8-pl-sheet.png doc/edit.png DESTINATION ${glyph_doc_dir}/doc)
  # Read by glyphkit as they are, so their bytes are kept: the marks listing and the strings
  # files the README's worked examples use, where its links name them.
  install(FILES doc/vesper8-marks.txt DESTINATION ${glyph_doc_dir}/doc)
  install(FILES examples/strings-ru.txt examples/strings-pl.txt
          DESTINATION ${glyph_doc_dir}/examples)
else()
  # Debian's machine-readable copyright file, with the licence text taken from LICENSE: each
  # line indented by one space, an empty line written as " .".
  file(READ LICENSE glyph_license)
  string(REGEX REPLACE "^MIT License\n\nCopyright[^\n]*\n\n" "" glyph_license "${glyph_license}")
  string(REGEX REPLACE "\n$" "" glyph_license "${glyph_license}")
  string(REPLACE "\n\n" "\n.\n" glyph_license "${glyph_license}")
  string(REPLACE "\n" "\n " glyph_license "${glyph_license}")
  set(GLYPH_LICENSE_TEXT " ${glyph_license}")
  configure_file(cmake/debian/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright @ONLY)
  configure_file(cmake/debian/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian
                 @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright DESTINATION ${glyph_doc_dir})

  # Installed compressed, as Debian wants man pages and changelogs; -n keeps the archives free of
  # time stamps.
  set(glyph_gzipped)
  foreach(file man/glyphpeek.1 man/glyphpack.1 man/glyphkit.1 debian/changelog.Debian)
    set(gz ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz)
    add_custom_command(OUTPUT ${gz}
      COMMAND gzip -9n -c ${CMAKE_CURRENT_BINARY_DIR}/${file} > ${gz}
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${file}
      VERBATIM)
    list(APPEND glyph_gzipped ${gz})
  endforeach()
  add_custom_target(gzipped_docs ALL DEPENDS ${glyph_gzipped})
  list(POP_BACK glyph_gzipped glyph_changelog)
  install(FILES ${glyph_gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${glyph_changelog} DESTINATION ${glyph_doc_dir})
  install(FILES cmake/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME glyphpeek)
endif()

set(CPACK_PACKAGE_NAME glyphpeek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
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
set(CPACK_DEBIAN_PACKAGE_RELEASE ${GLYPH_DEB_RELEASE})
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
