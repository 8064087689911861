// Magic numbers of the files most often given where a FON font is wanted.
#include "fonfile/file_kind.h"

namespace fon {

FileKind file_kind(std::string_view head) {
  if (head.starts_with(std::string_view("\x00\x01\x00\x00", 4)) || head.starts_with("true")) {
    return FileKind::truetype;
  }
  if (head.starts_with("OTTO")) return FileKind::opentype;
  if (head.starts_with("ttcf")) return FileKind::collection;
  if (head.starts_with("wOFF") || head.starts_with("wOF2")) return FileKind::woff;
  if (head.starts_with("\x89PNG\r\n\x1A\n")) return FileKind::png;
  if (head.starts_with("STARTFONT")) return FileKind::bdf;
  // Windows' own .fon files are programs (MZ) that hold fonts; .fnt files start with a version.
  if (head.starts_with("MZ")) return FileKind::windows_font;
  return FileKind::unknown;
}

std::string_view file_kind_name(FileKind k) {
  switch (k) {
    case FileKind::truetype:
      return "a TrueType font";
    case FileKind::opentype:
      return "an OpenType font";
    case FileKind::collection:
      return "a TrueType collection";
    case FileKind::woff:
      return "a web font (WOFF)";
    case FileKind::png:
      return "a PNG picture";
    case FileKind::bdf:
      return "a BDF font";
    case FileKind::windows_font:
      return "a Windows font file (Windows' own .fon format)";
    case FileKind::unknown:
      break;
  }
  return {};
}

}  // namespace fon
