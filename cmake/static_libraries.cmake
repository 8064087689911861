# glyphkit's libraries linked into it where their static archives are installed, as Debian's
# -dev packages install them: loading libpng, zlib, FreeType, brotli, RE2 and the shared C++
# runtime RE2 needs took a subcommand's start to 1.6 times glyphpeek's. Where an archive is
# missing (another distribution), that library is linked shared as found; Windows builds its
# own static ones (cmake/windows-deps.sh). GLYPH_STATIC_KIT_LIBS=OFF links them all shared.
option(GLYPH_STATIC_KIT_LIBS "Link libpng, zlib, FreeType and RE2 into glyphkit statically where \
their static libraries are installed" ON)

if(GLYPH_STATIC_KIT_LIBS AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # FindPNG, FindZLIB and FindFreetype take a library already set; so does find_library for RE2
  # in kit/. Normal variables, so the shared libraries an earlier configure cached (as the
  # _RELEASE ones, which would win in a release build) do not hide them.
  find_library(GLYPH_STATIC_ZLIB libz.a)
  find_library(GLYPH_STATIC_PNG libpng16.a)
  find_library(GLYPH_STATIC_RE2 libre2.a)
  if(GLYPH_STATIC_ZLIB)
    set(ZLIB_LIBRARY ${GLYPH_STATIC_ZLIB})
    set(ZLIB_LIBRARY_RELEASE ${GLYPH_STATIC_ZLIB})
  endif()
  if(GLYPH_STATIC_PNG)
    set(PNG_LIBRARY ${GLYPH_STATIC_PNG})
    set(PNG_LIBRARY_RELEASE ${GLYPH_STATIC_PNG})
  endif()
  if(GLYPH_STATIC_RE2)
    set(GLYPH_RE2_LIBRARY ${GLYPH_STATIC_RE2})
  endif()

  # A static FreeType needs what its pkg-config file names for static linking (brotli for
  # WOFF2, libpng, zlib): taken only when pkg-config names them.
  find_library(GLYPH_STATIC_FREETYPE libfreetype.a)
  find_package(PkgConfig QUIET)
  if(GLYPH_STATIC_FREETYPE AND PKG_CONFIG_FOUND)
    pkg_check_modules(GLYPH_FREETYPE_PC QUIET freetype2)
  endif()
  if(GLYPH_STATIC_FREETYPE AND GLYPH_FREETYPE_PC_FOUND)
    set(FREETYPE_LIBRARY ${GLYPH_STATIC_FREETYPE})
    set(FREETYPE_LIBRARY_RELEASE ${GLYPH_STATIC_FREETYPE})
    set(glyph_freetype_needs)
    foreach(name IN LISTS GLYPH_FREETYPE_PC_STATIC_LIBRARIES)
      if(name STREQUAL "freetype" OR name STREQUAL "z" OR name STREQUAL "png16")
        continue()  # itself, and the zlib and libpng found above
      endif()
      if(name STREQUAL "m")
        list(APPEND glyph_freetype_needs m)  # part of glibc, which stays shared
        continue()
      endif()
      find_library(GLYPH_STATIC_${name} lib${name}.a)
      if(GLYPH_STATIC_${name})
        list(APPEND glyph_freetype_needs ${GLYPH_STATIC_${name}})
      else()
        list(APPEND glyph_freetype_needs ${name})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES glyph_freetype_needs)
  endif()
endif()

# After find_package(Freetype): what a static FreeType needs besides zlib.
function(glyph_static_freetype_needs)
  if(DEFINED glyph_freetype_needs AND TARGET Freetype::Freetype)
    set_property(TARGET Freetype::Freetype APPEND PROPERTY INTERFACE_LINK_LIBRARIES PNG::PNG
      ${glyph_freetype_needs})
  endif()
endfunction()
