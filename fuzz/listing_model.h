// Plain, slow models of what the editor reads, written straight from the rules of the listing
// and of a C text stream, for the fuzz targets to hold the real code against.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fonfile/fon.h"
#include "listing/listing.h"
#include "listing/reader.h"
#include "listing/text_encoding.h"
#include "listing/text_input.h"

namespace fuzz {

// A text stream: the input ends at the first Ctrl-Z, a carriage return directly before a line
// feed is dropped, a line piece is at most 254 characters up to and including a line feed, and a
// read that meets the end of the input sets the end-of-file indication and fails.
struct TextModel {
  std::string text;
  std::size_t pos = 0;
  bool eof = false;

  explicit TextModel(std::string_view file) {
    // The text is what a whole file's readers get: after a UTF-8 mark, or decoded from UTF-16
    // at once, while the reader's input decodes it block by block.
    std::string decoded;
    std::string_view raw;
    if (!listing::utf8_text(file, decoded, raw)) std::abort();
    raw = raw.substr(0, raw.find('\x1A'));
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
      text += raw[i];
    }
  }

  // The next piece, or false once the end is met.
  bool piece(std::string_view& out) {
    if (eof) return false;
    const std::size_t lf = text.find('\n', pos);
    if (lf != std::string::npos && lf + 1 - pos <= listing::kMaxPiece) {
      out = std::string_view(text).substr(pos, lf + 1 - pos);
    } else if (text.size() - pos >= listing::kMaxPiece) {
      // A full piece stops before the end, so the end is not met yet.
      out = std::string_view(text).substr(pos, listing::kMaxPiece);
    } else {
      eof = true;
      return false;
    }
    pos += out.size();
    return true;
  }

  // True while a character is left; the read that finds none sets the indication.
  bool more() {
    if (!eof && pos == text.size()) eof = true;
    return !eof;
  }
};

// The editor's steps, one character at a time: header values, glyph sections, block.
struct ListingModel {
  TextModel in;
  fon::FonHeader header;
  std::vector<fon::GlyphInfo> glyphs;
  std::vector<std::uint8_t> block;

  explicit ListingModel(std::string_view raw) : in(raw) {}

  bool find_key(std::string_view key, std::string_view& after) {
    std::string_view piece;
    while (in.piece(piece)) {
      if (const std::size_t at = piece.find(key); at != std::string_view::npos) {
        after = piece.substr(at + key.size());
        return true;
      }
    }
    return false;
  }

  static std::optional<std::int32_t> number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && !(text[i] >= '0' && text[i] <= '9')) ++i;
    if (i == text.size()) return std::nullopt;
    std::uint32_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      v = v * 10u + static_cast<std::uint32_t>(text[i] - '0');
    }
    return static_cast<std::int32_t>(v);
  }

  listing::ReadError run() {
    using listing::ReadError;
    std::int32_t* const values[] = {&header.count, &header.height, &header.spacing};
    for (std::size_t k = 0; k < 3; ++k) {
      const listing::HeaderKey& key = listing::kHeaderKeys[k];
      std::string_view after;
      if (!find_key(key.key, after)) return key.missing;
      const std::optional<std::int32_t> v = number(after);
      if (!v) return key.invalid;
      *values[k] = *v;
      if (*v < key.minimum) return key.invalid;
    }
    if (header.count > fon::kMaxCount) return ReadError::table_alloc;
    const std::int32_t h = header.height;
    for (std::int32_t i = 0; i < header.count; ++i) {
      std::string_view after;
      if (!find_key(std::string(listing::kGlyphMarker) + std::to_string(i), after)) {
        return ReadError::unexpected_eof;
      }
      if (!find_key(listing::kWidthKey, after)) return ReadError::unexpected_eof;
      const std::optional<std::int32_t> w = number(after);
      if (!w || *w < 0) return ReadError::invalid_width;
      fon::GlyphInfo g{*w, 0};
      if (i > 0) g.offset = static_cast<std::int32_t>(fon::chained_offset(glyphs.back(), h));
      if (fon::bitmap_end(g, h) > fon::kMaxBlockSize) return ReadError::block_alloc;
      glyphs.push_back(g);
      if (g.width == 0) continue;
      const auto stride = static_cast<std::size_t>(fon::row_size(g.width));
      for (std::int32_t j = 0, k = 0; j < h;) {
        if (!in.more()) return ReadError::unexpected_eof;
        const char c = in.text[in.pos++];
        if (c != listing::kInk && c != listing::kBackground) continue;
        if (c == listing::kInk) {
          const std::size_t b = static_cast<std::size_t>(g.offset) +
                                static_cast<std::size_t>(j) * stride +
                                static_cast<std::size_t>(k / 8);
          if (b >= block.size()) block.resize(b + 1);
          block[b] |= fon::pixel_mask(k);
        }
        if (++k == g.width) {
          k = 0;
          ++j;
        }
      }
    }
    block.resize(static_cast<std::size_t>(fon::block_size(glyphs, h)));
    return ReadError::none;
  }
};

// The listing after the banner, formatted with printf one line and one pixel at a time; stops
// once it holds more than cap bytes.
inline std::string reference_listing(const fon::Font& font, std::size_t cap) {
  std::string out;
  char line[128];
  const auto put = [&](const char* format, auto... values) {
    std::snprintf(line, sizeof line, format, values...);
    out += line;
  };
  const fon::FonHeader& hd = font.header;
  put("Number of glyphs: %d\nHeight: %d\nSpacing: %d\n\n", hd.count, hd.height, hd.spacing);
  const std::int32_t h = hd.height;
  for (std::size_t i = 0; i < font.glyphs.size() && out.size() <= cap; ++i) {
    const fon::GlyphInfo g = font.glyphs[i];
    const auto index = static_cast<std::int32_t>(i);
    // 32-bit arithmetic, as the format's own.
    const std::uint32_t in_file =
        static_cast<std::uint32_t>(g.offset) + 20u + 8u * static_cast<std::uint32_t>(hd.count);
    put("Glyph %d (0x%02X)\n================\nWidth: %d\n", index, static_cast<unsigned>(index),
        g.width);
    put("Offset: 0x%08X (%d)\n", static_cast<unsigned>(g.offset), g.offset);
    put("Offset from begin of file: 0x%08X (%d)\n\n", static_cast<unsigned>(in_file),
        static_cast<std::int32_t>(in_file));
    // A side of 0 makes a glyph empty; otherwise the loops print what they give: no rows for a
    // negative height, an empty line per row for a negative width.
    if (g.width == 0 || h == 0) {
      out += "Empty\n";
    } else {
      const std::int64_t r = fon::row_size(g.width);
      for (std::int32_t j = 0; j < h && out.size() <= cap; ++j) {
        for (std::int32_t k = 0; k < g.width; ++k) {
          const std::uint8_t byte = font.block[static_cast<std::size_t>(g.offset + j * r + k / 8)];
          out += (byte & (0x80u >> (k % 8))) != 0 ? '#' : '.';
        }
        out += '\n';
      }
    }
    out += "\n\n";
  }
  return out;
}

}  // namespace fuzz
