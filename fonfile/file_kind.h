// What a file that is no FON font looks like, from its first bytes, for the hint after a failed
// load: the fonts and pictures modders mistake for one.
#pragma once

#include <string_view>

namespace fon {

enum class FileKind { unknown, truetype, opentype, collection, woff, png, bdf, windows_font };

// head: the file's first bytes (at least 16 where the file has them).
FileKind file_kind(std::string_view head);

// "a TrueType font", ... ; empty for unknown.
std::string_view file_kind_name(FileKind k);

}  // namespace fon
