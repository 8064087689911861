// What glyphkit edit says: on the terminal, and in the page through the API's answers.
#pragma once

#include <string_view>

namespace kit {

// On the terminal.
inline constexpr std::string_view kEditListening = "Editing %s at %s";
inline constexpr std::string_view kEditStop = "Press Ctrl-C or the page's Quit to stop.";
// The placeholder is the port, in text form.
inline constexpr std::string_view kEditCannotListen = "cannot serve on 127.0.0.1 port %s";
inline constexpr std::string_view kEditCannotStart = "cannot start %s";
inline constexpr std::string_view kEditNotBuilt =
    "this glyphkit was built without the web editor (GLYPH_EDIT)";

// In the page: the API's refusals, each the "error" of a JSON answer.
inline constexpr std::string_view kApiForeignHost = "the Host header names another server";
inline constexpr std::string_view kApiForeignOrigin = "the request comes from another site";
// Answers both a missing Authorization header and a wrong token.
inline constexpr std::string_view kApiNoToken = "the request does not carry this session's token";
inline constexpr std::string_view kApiTooLarge = "the request body is too large";
// Also the answer to a glyph path whose last part is not a whole number.
inline constexpr std::string_view kApiNotFound = "no such page or API";
inline constexpr std::string_view kApiMethod = "this API does not take that method";
// Also sent for valid JSON that lacks index, width or rows.
inline constexpr std::string_view kApiBadJson = "the body is not the JSON of a glyph";
// Filled with the index asked for, then the glyph count.
inline constexpr std::string_view kApiOutside = "glyph %d is outside the font of %d glyphs";
inline constexpr std::string_view kApiIndexDiffers =
    "the body's index is not the glyph's in the path";
inline constexpr std::string_view kApiBadWidth = "a width goes from 0 to %d";
// The font's height comes first, then the number of rows received.
inline constexpr std::string_view kApiRowCount = "the glyph has %d rows; the body gives %d";
// The row is counted from 0, so the top row is row 0; the second number is the width the body
// itself gives.
inline constexpr std::string_view kApiRowWidth = "row %d is not %d pixels of '#' and '.'";
// The number is kMaxRange. A range running past the last glyph is not refused but cut short.
inline constexpr std::string_view kApiBadRange =
    "a range of glyphs is FROM/COUNT, up to %d at a time";
// Goes out with status 409 and a "conflict" member, which set it apart from other failed saves.
inline constexpr std::string_view kApiConflict =
    "%s was changed on disk since it was opened, so it was not written over; reload it to "
    "edit what is there now (the changes here are then dropped)";
inline constexpr std::string_view kApiCannotReread = "cannot read %s again to check it";
inline constexpr std::string_view kApiCannotMove =
    "a width changes the size of a bitmap, and this font's bitmaps are not laid one after "
    "the other, so they cannot be moved";
// Also covers patch failures other than cannot_move.
inline constexpr std::string_view kApiSaveTooLarge = "the saved font would exceed 2 GB";
// The font's name, then the read error.
inline constexpr std::string_view kApiReloadFailed = "cannot reload %s: %s";
inline constexpr std::string_view kApiReloadBroken =
    "cannot reload %s: it no longer loads as a FON font (see glyphkit check)";
// Also used when the font just written cannot be loaded again.
inline constexpr std::string_view kApiNoMemory = "not enough memory to save the font";

}  // namespace kit
