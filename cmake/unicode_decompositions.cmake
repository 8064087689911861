# Writes the decomposition table compose builds accented letters from, read out of the
# system's UnicodeData.txt at build time, so the table follows the data and nobody types it.
#   cmake -DDATA=/usr/share/unicode/UnicodeData.txt -DOUT=decompositions.inc -P this-file
# The output is three C++ array bodies:
#   kPairs: each canonical decomposition into two characters, as {char, first, second};
#   kMarkClasses: each combining character's combining class, as {char, class};
#   kHandDrawn: the letters named "... WITH ..." that have no decomposition (Ł, đ, ø), which
#   compose can only tell the user to draw.
if(NOT EXISTS "${DATA}")
  message(FATAL_ERROR "${DATA} not found (Debian's unicode-data package installs it)")
endif()

set(hex "[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]?[0-9A-F]?")
file(STRINGS "${DATA}" pair_lines REGEX "^${hex};[^;]*;[^;]*;[0-9]+;[^;]*;${hex} ${hex};")
file(STRINGS "${DATA}" mark_lines REGEX "^${hex};[^;]*;M[nce];[1-9][0-9]*;")
file(STRINGS "${DATA}" drawn_lines REGEX "^${hex};[^;<]* WITH [^;]*;L[ul];[0-9]+;[^;]*;;")

set(text "// Generated from ${DATA} by cmake/unicode_decompositions.cmake; do not edit.\n")
string(APPEND text "#define GLYPH_DECOMPOSITION_PAIRS \\\n")
foreach(line IN LISTS pair_lines)
  string(REGEX MATCH "^(${hex});[^;]*;[^;]*;[0-9]+;[^;]*;(${hex}) (${hex});" _ "${line}")
  string(APPEND text "  {0x${CMAKE_MATCH_1}, 0x${CMAKE_MATCH_2}, 0x${CMAKE_MATCH_3}}, \\\n")
endforeach()
string(APPEND text "\n#define GLYPH_MARK_CLASSES \\\n")
foreach(line IN LISTS mark_lines)
  string(REGEX MATCH "^(${hex});[^;]*;[^;]*;([0-9]+);" _ "${line}")
  string(APPEND text "  {0x${CMAKE_MATCH_1}, ${CMAKE_MATCH_2}}, \\\n")
endforeach()
string(APPEND text "\n#define GLYPH_HAND_DRAWN \\\n")
foreach(line IN LISTS drawn_lines)
  string(REGEX MATCH "^(${hex});" _ "${line}")
  string(APPEND text "  0x${CMAKE_MATCH_1}, \\\n")
endforeach()
string(APPEND text "\n")

# Written only when it changes, so an unchanged table rebuilds nothing.
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
