// The lines of the glyph edits: compose's report of each character, and every refusal.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "common/message.h"
#include "kit/glyphs/compose.h"
#include "kit/glyphs/edit.h"
#include "kit/text/charmap.h"
#include "kit/text/messages.h"
#include "kit/text/utf8.h"

namespace kit {

// Each text from here to kWidthsNeedsInk holds its slots in the order the values are passed, and
// compose_line passes numbers as strings already, so changing the order of the slots in a text
// means changing the argument list with it.
inline constexpr std::string_view kComposeBuilt = "built";
// Takes the rows needed, then the edge row: needs 2 and edge 0 read "needs 2 rows above row 0".
// kComposeNoRoomBelow must keep the same two slots, because compose_line fills whichever of the
// two it picks with one argument list.
inline constexpr std::string_view kComposeNoRoomAbove = "no room: needs %d rows above row %d";
inline constexpr std::string_view kComposeNoRoomBelow = "no room: needs %d rows below row %d";
inline constexpr std::string_view kComposeNoRoomLeft = "no room: needs %d columns left of column 0";
inline constexpr std::string_view kComposeTooWide =
    "no room: the glyph would pass the format's 32-bit sizes";
inline constexpr std::string_view kComposeNoBase = "no glyph with ink for the base letter";
inline constexpr std::string_view kComposeNoMark =
    "no glyph with ink draws the mark %s: give one with --marks";
inline constexpr std::string_view kComposeCannotPlace =
    "no rule places the mark %s: draw it by hand";
inline constexpr std::string_view kComposeHandDrawn = "no decomposition: draw it by hand";
// Four totals stand for the six outcomes that compose_line tells apart, so some outcomes share
// one, as a missing base and a missing mark do here.
inline constexpr std::string_view kComposeCount =
    "%s built, %s without room, %s without a base or a mark, %s to draw by hand";
inline constexpr std::string_view kComposeKept = "%s glyphs kept for their ink";

// Refusals, before anything is written.
inline constexpr std::string_view kMarkNotAChar =
    "glyph %d is no character: a marks listing gives each mark at its code point";
inline constexpr std::string_view kMarksHeight = "the marks listing's height is %d, the font's %d";
inline constexpr std::string_view kSourceHeight = "the height is %d, the font's is %d";
inline constexpr std::string_view kCopyTwice = "glyph %d is given twice as a target";
inline constexpr std::string_view kCopyBad =
    "not a copy: %s (SRC=DST, each a glyph or a range such as A-Z or 0xC0-0xD9)";
inline constexpr std::string_view kCopyLengths =
    "the ranges of %s differ in length (%d and %d glyphs)";
inline constexpr std::string_view kCopyNone = "no copies given (SRC=DST...)";
// The upper bound, 2^29 - 1, is spelled out in the text rather than filled in, so a change to the
// limit has to be made here too.
inline constexpr std::string_view kResizeCount = "--count takes a whole number from 1 to 536870911";
// The count comes first and the glyph index second, which ResizeFailure holds the other way round
// as index and ink_glyphs.
inline constexpr std::string_view kResizeInk =
    "%d of the glyphs that would go have ink, the first glyph %d: give --drop-ink to drop them";
inline constexpr std::string_view kResizeOrder =
    "glyph %d's bitmap lies past the end of the shortened block, so the font cannot be cut "
    "short in place; put it through glyphpeek and glyphpack first";
inline constexpr std::string_view kResizeTooLarge =
    "the font would pass the FON format's 32-bit sizes";
inline constexpr std::string_view kWidthsNeedsInk = "widths needs --from-ink";

// How a report line shows a character: as it is when it prints, else U+XXXX, as a combining mark
// is too (it would sit on the character before it).
inline std::string bare_char(char32_t c) {
  if (combining_class(c) != 0) {
    // The longest result is "U+" with eight hex digits and the terminator, 11 of the 16 bytes.
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
    return hex;
  }
  std::string label = char_label(c);
  // Takes one quote byte off each end: a quoted Á is four bytes in UTF-8, and substr(1, 2) leaves
  // the two of the letter. The size test keeps size() - 2 from wrapping on a label of a single
  // quote.
  if (label.size() >= 2 && label.front() == '\'') return label.substr(1, label.size() - 2);
  return label;
}

// "0xC1 'Á' = A + ´  built" and the like.
inline std::string compose_line(const ComposeLine& line) {
  char index[16];
  std::snprintf(index, sizeof index, "0x%02X", static_cast<unsigned>(line.index));
  std::string s = std::string(index) + " " + char_label(line.c);
  // A hand_drawn character has no decomposition, so its line goes from the label straight to the
  // outcome, without base or marks.
  if (line.outcome != ComposeOutcome::hand_drawn) {
    s += " = " + bare_char(line.base);
    for (const char32_t m : line.marks) s += " + " + bare_char(m);
  }
  s += "  ";
  switch (line.outcome) {
    case ComposeOutcome::built:
      // append is used because std::string has no operator+ taking a string_view before C++26.
      return s.append(kComposeBuilt);
    case ComposeOutcome::no_room:
      // The right side is told apart first, since its text has no slots; left has one, and any
      // side but right, left and above ends up with the text for below.
      if (line.side == ComposeLine::right) return s.append(kComposeTooWide);
      if (line.side == ComposeLine::left) {
        return s + common::fill_message(kComposeNoRoomLeft, {std::to_string(line.needs)});
      }
      return s + common::fill_message(
                     line.side == ComposeLine::above ? kComposeNoRoomAbove : kComposeNoRoomBelow,
                     {std::to_string(line.needs), std::to_string(line.edge)});
    case ComposeOutcome::no_base:
      return s.append(kComposeNoBase);
    case ComposeOutcome::no_mark:
      return s + common::fill_message(kComposeNoMark, {bare_char(line.missing)});
    case ComposeOutcome::cannot_place:
      return s + common::fill_message(kComposeCannotPlace, {bare_char(line.missing)});
    case ComposeOutcome::hand_drawn:
      return s.append(kComposeHandDrawn);
  }
  // Reached only with an outcome that no case names; the line then ends after its two spaces.
  return s;
}

}  // namespace kit
