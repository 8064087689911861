// Reading what the subcommands take by path (fonts, maps, whole files), with one error line for
// each way it fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonfile/fon.h"
#include "kit/text/charmap.h"
#include "platform/mapped_file.h"
#include "platform/whole_file.h"

namespace kit {

// Loads the font at path. On failure error is the line to print: "cannot open PATH" or
// "PATH: " and what is wrong with it.
[[nodiscard]] bool read_font(const std::string& path, fon::Font& font, std::string& error);

// A font used where its bytes stand: a regular file mapped, anything else read and its table
// encoded again; the view points into `keep`, which must outlive it. Only the slots looked at
// are read from the file, so a large font costs little to open. Errors as read_font's.
struct FontBytes {
  platform::MappedFile map;
  fon::Font read;
  std::vector<std::uint8_t> table;
};
[[nodiscard]] bool read_font_view(const std::string& path, FontBytes& keep, fon::FontView& font,
                                  std::string& error);

// The same, keeping the file's bytes as well, for writing it back with a few of them changed.
[[nodiscard]] bool read_font_bytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                                   fon::Font& font, std::string& error);

// The whole of a file, mapped where it can be: the one way glyphkit reads a file whole. Past
// `limit` bytes it is refused as too large, having read no more than that.
enum class WholeError { none, cannot_open, cannot_read, too_large };
[[nodiscard]] WholeError read_whole_file(const std::string& path, platform::WholeFile& out,
                                         std::uint64_t limit = UINT64_MAX);

// The same for texts read in memory (partial listings), with the line to print in error:
// "cannot open PATH" or "PATH: cannot be read".
[[nodiscard]] bool read_whole_text(const std::string& path, platform::WholeFile& out,
                                   std::string& error);

// The bytes as text.
inline std::span<const char> as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A file read in pieces of up to 64 KiB, each handed to on_piece(ctx, bytes, size) as it comes,
// so a text of any length takes no more memory than that. Error as above; also when on_piece
// returns false, with error left as on_piece set it.
[[nodiscard]] bool read_in_pieces(const std::string& path, void* ctx,
                                  bool (*on_piece)(void* ctx, const char* bytes, std::size_t n),
                                  std::string& error);

// Loads a font from bytes in memory; error as above, with name for the path.
[[nodiscard]] bool load_font_bytes(std::span<const std::uint8_t> bytes, const std::string& name,
                                   fon::Font& font, std::string& error);

// The map named by spec: "unicode", a code page number (also "cp1252"), else the path of a map
// file. On failure error holds the one line to print ("MAP:LINE: ..." for a bad map file).
[[nodiscard]] bool load_map(std::string_view spec, CharMap& out, std::string& error);

// The file a --map option names, to be kept from being written over; empty for a built-in map.
std::string_view map_file(std::optional<std::string_view> spec);

// A code page's map, from the system's converter.
[[nodiscard]] bool codepage_map(std::uint32_t codepage, CharMap& out);

}  // namespace kit
