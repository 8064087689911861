// Reading fonts, maps and whole files by path.
#include "kit/files/inputs.h"

#include <array>
#include <cstdio>

#include "common/message.h"
#include "fonfile/load.h"
#include "kit/files/messages.h"
#include "kit/text/messages.h"
#include "listing/text_encoding.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace kit {

namespace {

// Turns paths into fonts, character maps and texts, and a failure into one line of text for the
// caller to print. Fonts are parsed from a stream, a mapping or bytes in memory, and load_failed
// words the loader's error the same way for each. Whole reads go through read_whole_file, whose
// error code the callers translate into their own message; read_in_pieces handles long texts with
// one fixed buffer. File handles close on return, so whatever must outlive a call is kept in the
// caller's objects.
bool load_failed(fon::LoadError e, const std::string& path, std::string& error) {
  if (e == fon::LoadError::none) return false;
  error = path + ": " + std::string(load_message(e));
  return true;
}

}  // namespace

bool read_font(const std::string& path, fon::Font& font, std::string& error) {
  platform::File file = platform::open_for_reading(path);
  if (!file) {
    error = common::fill_message(kCannotOpen, path);
    return false;
  }
  fon::ByteSource src = platform::file_source(file.f);
  return !load_failed(fon::load_font(src, font), path, error);
}

bool read_font_view(const std::string& path, FontBytes& keep, fon::FontView& font,
                    std::string& error) {
  platform::File file = platform::open_for_reading(path);
  if (!file) {
    error = common::fill_message(kCannotOpen, path);
    return false;
  }
  keep.map = platform::map_file(file.f);
  // Once the file is mapped this result is final: a malformed font is reported, not tried again
  // through the stream below.
  if (keep.map) return !load_failed(fon::load_font(keep.map.bytes(), font), path, error);
  fon::ByteSource src = platform::file_source(file.f);
  if (load_failed(fon::load_font(src, keep.read), path, error)) return false;
  // A view expects the glyph table in its encoded form, while the stream loader yields decoded
  // glyphs, so they are encoded again, kGlyphInfoSize bytes for each.
  keep.table.resize(keep.read.glyphs.len * fon::kGlyphInfoSize);
  fon::encode_glyphs(keep.read.glyphs.span(), keep.table.data());
  // The view borrows the table and the bitmap block from keep; changing either afterwards would
  // leave it pointing at freed memory.
  font = {keep.read.header, keep.table, keep.read.block.span()};
  return true;
}

bool load_font_bytes(std::span<const std::uint8_t> bytes, const std::string& name, fon::Font& font,
                     std::string& error) {
  fon::MemoryReader reader{bytes};
  fon::ByteSource src = fon::memory_source(reader);
  return !load_failed(fon::load_font(src, font), name, error);
}

WholeError read_whole_file(const std::string& path, platform::WholeFile& out, std::uint64_t limit) {
  platform::File file = platform::open_for_reading(path);
  if (!file) return WholeError::cannot_open;
  switch (platform::read_whole_file(file.f, out, limit)) {
    case platform::WholeFileError::none:
      return WholeError::none;
    case platform::WholeFileError::too_large:
      return WholeError::too_large;
    case platform::WholeFileError::cannot_read:
      // Leaves the switch so that the function ends in a return whatever value comes back.
      break;
  }
  return WholeError::cannot_read;
}

bool read_whole_text(const std::string& path, platform::WholeFile& out, std::string& error) {
  switch (read_whole_file(path, out)) {
    case WholeError::none:
      return true;
    case WholeError::cannot_open:
      error = common::fill_message(kCannotOpen, path);
      return false;
    case WholeError::cannot_read:
    // No limit is passed above, so the default of UINT64_MAX applies, and a file still refused as
    // too large is worded as unreadable.
    case WholeError::too_large:
      break;
  }
  error = path + ": cannot be read";
  return false;
}

bool read_in_pieces(const std::string& path, void* ctx,
                    bool (*on_piece)(void* ctx, const char* bytes, std::size_t n),
                    std::string& error) {
  platform::File file = platform::open_for_reading(path);
  if (!file) {
    error = common::fill_message(kCannotOpen, path);
    return false;
  }
  // A text as every reader takes it: after a UTF-8 mark, or decoded from UTF-16 with its mark.
  listing::DecodingSource decoding;
  listing::start_decoding(decoding, platform::file_source(file.f));
  // On the heap, since 64 KiB is much for a stack frame, and reused for each piece.
  std::vector<std::uint8_t> piece(std::size_t{1} << 16);
  bool first = true;
  while (true) {
    const std::ptrdiff_t got = listing::read_decoded(decoding, piece.data(), piece.size());
    // An error can come after earlier pieces were already handed over, so on false the caller must
    // drop what it built from them.
    if (got < 0) {
      error = path + ": cannot be read";
      return false;
    }
    // An empty file ends here at once and returns true without a call to on_piece.
    if (got == 0) return true;
    // UTF-16 without its mark reads as UTF-8 with a NUL every other byte: refused in words.
    if (first && listing::utf16_without_bom({piece.data(), static_cast<std::size_t>(got)})) {
      error = path + ":1: " + std::string(kUtf16NoMark);
      return false;
    }
    first = false;
    // The bytes are overwritten by the next read, so on_piece must copy what it wants to keep.
    if (!on_piece(ctx, reinterpret_cast<const char*>(piece.data()),
                  static_cast<std::size_t>(got))) {
      return false;
    }
  }
}

bool read_font_bytes(const std::string& path, std::vector<std::uint8_t>& bytes, fon::Font& font,
                     std::string& error) {
  platform::WholeFile whole;
  if (!read_whole_text(path, whole, error)) return false;
  // Copied because the whole file may be a mapping that ends with this function, and the caller
  // needs bytes it can change. They are stored before parsing, so a load error leaves them filled.
  bytes.assign(whole.bytes.begin(), whole.bytes.end());
  return load_font_bytes(bytes, path, font, error);
}

bool codepage_map(std::uint32_t codepage, CharMap& out) {
  std::array<char32_t, 256> table{};
  // On failure out is not touched. On success, kNoCodePoint tells table_map which bytes have no
  // character.
  if (!platform::codepage_table(codepage, table)) return false;
  table_map(table, platform::kNoCodePoint, out);
  return true;
}

std::string_view map_file(std::optional<std::string_view> spec) {
  MapSpec kind;
  std::string ignored;
  // A spec that cannot be classified counts as no file; its error is dropped here because load_map
  // reports the same one. The result points into the caller's string.
  if (!spec || !classify_map(*spec, kind, ignored) || kind.kind != MapSpec::file) return {};
  return *spec;
}

bool load_map(std::string_view spec, CharMap& out, std::string& error) {
  MapSpec kind;
  if (!classify_map(spec, kind, error)) return false;
  switch (kind.kind) {
    case MapSpec::unicode:
      // A default CharMap is the Unicode map, so anything out held before is replaced.
      out = CharMap{};
      return true;
    case MapSpec::code_page:
      if (!codepage_map(kind.number, out)) {
        error = common::fill_message(kMapNoCodePage, std::to_string(kind.number));
        return false;
      }
      return true;
    case MapSpec::file:
      break;
  }
  platform::WholeFile text;
  // Reading stops at kMaxMapSize, so a wrong path to a huge file does not fill memory; too large,
  // missing and unreadable share one message.
  if (read_whole_file(std::string(spec), text, kMaxMapSize) != WholeError::none) {
    error = common::fill_message(kMapCannotRead, spec);
    return false;
  }
  const std::span<const char> chars = as_text(text.bytes);
  // The characters are borrowed from text, which lives until parse_map has returned.
  return parse_map({chars.data(), chars.size()}, spec, out, error);
}

}  // namespace kit
