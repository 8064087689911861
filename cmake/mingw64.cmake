# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which has
# std::thread and std::mutex). Programs are linked statically so each .exe runs on its own, and
# the tests run under wine when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
# Programs (wine among them) come from the build machine; libraries and headers only from the
# cross root, so the native GoogleTest is never picked up.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
foreach(kind LIBRARY INCLUDE PACKAGE)
  set(CMAKE_FIND_ROOT_PATH_MODE_${kind} ONLY)
endforeach()

# libpng and FreeType: static builds that cmake/windows-deps.sh makes from Debian's sources into
# this prefix, searched as a second cross root. zlib is Debian's libz-mingw-w64-dev, which has an
# import library for a DLL too; the static one keeps each .exe on its own.
if(NOT GLYPH_WINDOWS_PREFIX)
  set(GLYPH_WINDOWS_PREFIX ${CMAKE_CURRENT_LIST_DIR}/../build/winprefix)
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${GLYPH_WINDOWS_PREFIX})
set(ZLIB_USE_STATIC_LIBS ON)

# libgcc, libstdc++ and winpthread all linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(WINE_EXE NAMES wine wine64 PATHS /usr/lib/wine)
if(WINE_EXE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_EXE})
endif()
