// The listing's line texts and keys: one definition for the viewer that writes them and the
// editor that looks for them.
#pragma once

#include <string_view>

namespace listing {

// The viewer's banner opens every listing; the editor passes over it.
inline constexpr std::string_view kBanner =
    "Vesperlane FON-files viewer, version 1.0\n"
    "Written by the glyphpeek and glyphpack authors, 2026\n"
    "Contact: the project's issue tracker\n"
    "\n";

// Keys the editor reads; the viewer writes each followed by a space and the number.
inline constexpr std::string_view kCountKey = "Number of glyphs:";
inline constexpr std::string_view kHeightKey = "Height:";
inline constexpr std::string_view kSpacingKey = "Spacing:";
inline constexpr std::string_view kWidthKey = "Width:";
// A glyph section starts with the marker followed by the index in decimal.
inline constexpr std::string_view kGlyphMarker = "Glyph ";

inline constexpr std::string_view kRule = "================";
inline constexpr std::string_view kOffsetLabel = "Offset: ";
inline constexpr std::string_view kFileOffsetLabel = "Offset from begin of file: ";
inline constexpr std::string_view kEmpty = "Empty";

inline constexpr char kInk = '#';
inline constexpr char kBackground = '.';

}  // namespace listing
