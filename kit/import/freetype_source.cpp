// FreeType behind our records: opening a font from memory, choosing its size or strike, and
// turning its glyph bitmaps into SourceGlyphs.
#include "kit/import/freetype_source.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include FT_BITMAP_H
#include FT_FONT_FORMATS_H
#include FT_BZIP2_H
#include FT_GZIP_H
#include FT_LZW_H
#include FT_WINFONTS_H
#include FT_SYSTEM_H
#include FT_TYPES_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "kit/import/charset.h"
#include "kit/import/import.h"

namespace kit {

struct FreetypeState {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::vector<std::uint8_t> bytes;  // FreeType reads the font from here for as long as it is open
};

void FreetypeStateDeleter::operator()(FreetypeState* state) const {
  if (state->face != nullptr) FT_Done_Face(state->face);
  if (state->library != nullptr) FT_Done_FreeType(state->library);
  delete state;
}

namespace {

// A compressed font is unpacked to at most this many bytes before FreeType sees it.
constexpr std::size_t kMaxUnpacked = std::size_t{64} << 20;
// The largest size an outline font is rendered at.
constexpr std::int32_t kMaxPixelSize = 1024;

// FreeType's own texts for its error codes, from its error list.
struct ErrorText {
  int code;
  const char* text;
};
#undef FTERRORS_H_
#undef __FTERRORS_H__
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST constexpr ErrorText kErrorTexts[] = {
#define FT_ERROR_END_LIST \
  { 0, nullptr }          \
  }                       \
  ;
#include FT_ERRORS_H

std::string error_text(FT_Error error) {
  for (const ErrorText& t : kErrorTexts) {
    if (t.text != nullptr && t.code == FT_ERROR_BASE(error)) return t.text;
  }
  return "error " + std::to_string(error);
}

// FreeType allocates through the memory it is handed; the gzip stream gets plain malloc.
void* ft_alloc(FT_Memory, long size) {
  return std::malloc(static_cast<std::size_t>(size));
}
void ft_free(FT_Memory, void* block) {
  std::free(block);
}
void* ft_realloc(FT_Memory, long, long size, void* block) {
  return std::realloc(block, static_cast<std::size_t>(size));
}

FreetypeResult freetype_failed(FT_Error error) {
  if (FT_ERROR_BASE(error) == FT_Err_Out_Of_Memory) return {FreetypeError::no_memory, {}};
  if (FT_ERROR_BASE(error) == FT_Err_Unknown_File_Format) {
    return {FreetypeError::not_a_font, error_text(error)};
  }
  return {FreetypeError::freetype, error_text(error)};
}

// The compressed streams FreeType opens by itself, by their first bytes; null when none.
using OpenPacked = FT_Error (*)(FT_Stream stream, FT_Stream source);
OpenPacked packing(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) return FT_Stream_OpenGzip;
  if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x9D) return FT_Stream_OpenLZW;
  if (bytes.size() >= 3 && bytes[0] == 'B' && bytes[1] == 'Z' && bytes[2] == 'h') {
    return FT_Stream_OpenBzip2;
  }
  return nullptr;
}

// Unpacks a compressed font through FreeType's own stream for it, so the checks below see the
// font itself.
FreetypeResult unpack(std::vector<std::uint8_t>& bytes, OpenPacked open) {
  FT_MemoryRec_ memory{nullptr, ft_alloc, ft_free, ft_realloc};
  FT_StreamRec source{};
  source.base = bytes.data();
  source.size = static_cast<unsigned long>(bytes.size());
  source.memory = &memory;
  FT_StreamRec stream{};
  if (FT_Error e = open(&stream, &source); e != 0) return freetype_failed(e);
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[65536];
  FreetypeResult result;
  for (;;) {
    // A small file is unpacked whole at once and comes as a memory stream.
    unsigned long got = 0;
    if (stream.read != nullptr) {
      got = stream.read(&stream, static_cast<unsigned long>(out.size()), chunk, sizeof chunk);
    } else if (out.size() < stream.size) {
      got = std::min<unsigned long>(sizeof chunk,
                                    static_cast<unsigned long>(stream.size - out.size()));
      std::memcpy(chunk, stream.base + out.size(), got);
    }
    if (got == 0) break;
    if (out.size() + got > kMaxUnpacked) {
      result = {FreetypeError::too_large, {}};
      break;
    }
    out.insert(out.end(), chunk, chunk + got);
  }
  stream.close(&stream);
  if (result.error == FreetypeError::none) bytes.swap(out);
  return result;
}

// Whether FreeType would take the bytes as BDF: STARTFONT after blank and COMMENT lines.
bool starts_bdf(std::span<const std::uint8_t> bytes) {
  std::size_t p = 0;
  while (p < bytes.size()) {
    while (p < bytes.size() && (bytes[p] == ' ' || bytes[p] == '\t')) ++p;
    const std::string_view rest(reinterpret_cast<const char*>(bytes.data()) + p, bytes.size() - p);
    if (!rest.starts_with("COMMENT") && !rest.starts_with("\r") && !rest.starts_with("\n")) {
      return rest.starts_with("STARTFONT");
    }
    while (p < bytes.size() && bytes[p] != '\n') ++p;
    ++p;
  }
  return false;
}

// The code page of a Windows font charset.
std::uint32_t fnt_codepage(FT_Byte charset) {
  switch (charset) {
    case FT_WinFNT_ID_CP1252:
      return 1252;
    case FT_WinFNT_ID_CP1250:
      return 1250;
    case FT_WinFNT_ID_CP1251:
      return 1251;
    case FT_WinFNT_ID_CP1253:
      return 1253;
    case FT_WinFNT_ID_CP1254:
      return 1254;
    default:
      return 0;
  }
}

FreetypeResult choose_outline_size(FT_Face face, std::int32_t height, std::int32_t size,
                                   FreetypeFont& out) {
  auto set = [face](std::int32_t px) {
    return FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
  };
  auto extent = [face]() {
    const FT_Size_Metrics& m = face->size->metrics;
    return static_cast<std::int64_t>((m.ascender - m.descender + 63) >> 6);
  };
  std::int32_t chosen = std::clamp(size, 1, kMaxPixelSize);
  if (size <= 0) {
    // Ascent plus descent grows with the size; the last that fits is the one.
    chosen = 1;
    for (std::int32_t px = 1; px <= std::min(height, kMaxPixelSize); ++px) {
      if (FT_Error e = set(px); e != 0) return freetype_failed(e);
      if (extent() > height) break;
      chosen = px;
    }
  }
  if (FT_Error e = set(chosen); e != 0) return freetype_failed(e);
  out.pixel_size = chosen;
  out.metrics.ascent = static_cast<std::int32_t>((face->size->metrics.ascender + 63) >> 6);
  out.metrics.descent = static_cast<std::int32_t>((-face->size->metrics.descender + 63) >> 6);
  return {};
}

FreetypeResult choose_strike(FT_Face face, std::int32_t height, std::int32_t size,
                             FreetypeFont& out) {
  if (face->num_fixed_sizes <= 0) return {FreetypeError::no_strike, {}};
  int best = -1;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const FT_Short h = face->available_sizes[i].height;
    if (size > 0) {
      // The strike nearest the size asked for, the shorter of two as near.
      const auto off = [size](FT_Short x) { return x > size ? x - size : size - x; };
      const FT_Short b = best < 0 ? 0 : face->available_sizes[best].height;
      if (best < 0 || off(h) < off(b) || (off(h) == off(b) && h < b)) best = i;
      continue;
    }
    if (h <= height && (best < 0 || h > face->available_sizes[best].height)) best = i;
  }
  if (best < 0) {
    // Nothing fits: the shortest strike, cut to the height.
    best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
      if (face->available_sizes[i].height < face->available_sizes[best].height) best = i;
    }
  }
  if (FT_Error e = FT_Select_Size(face, best); e != 0) return freetype_failed(e);
  out.pixel_size = face->available_sizes[best].height;
  out.metrics.ascent = static_cast<std::int32_t>(face->size->metrics.ascender >> 6);
  out.metrics.descent = static_cast<std::int32_t>(-face->size->metrics.descender >> 6);
  if (out.metrics.ascent + out.metrics.descent <= 0) {
    out.metrics.ascent = out.pixel_size;
    out.metrics.descent = 0;
  }
  return {};
}

FreetypeResult open_font(std::vector<std::uint8_t> bytes, std::int32_t height, std::int32_t size,
                         bool bdf_allowed, FreetypeFont& out) {
  out = {};
  out.state.reset(new FreetypeState);
  FreetypeState& st = *out.state;
  if (FT_Error e = FT_Init_FreeType(&st.library); e != 0) return freetype_failed(e);
  if (const OpenPacked open = packing(bytes)) {
    if (FreetypeResult r = unpack(bytes, open); r.error != FreetypeError::none) {
      return r;
    }
    // FreeType would unpack a second layer itself, with no limit.
    if (packing(bytes) != nullptr) return {FreetypeError::packed_twice, {}};
  }
  // BDF is read by our own reader: FreeType numbers a BDF's glyphs in 16 bits, and sizes each
  // glyph's bitmap from its BBX line before it reads a row.
  if (!bdf_allowed && starts_bdf(bytes)) return {FreetypeError::bdf_text, {}};
  st.bytes = std::move(bytes);
  if (FT_Error e = FT_New_Memory_Face(st.library, st.bytes.data(),
                                      static_cast<FT_Long>(st.bytes.size()), 0, &st.face);
      e != 0) {
    st.face = nullptr;
    return freetype_failed(e);
  }
  // Past that, the drivers of bitmap formats hand out glyph indices cut to 16 bits: a wrong
  // glyph, not a missing one. Index 0 is the missing glyph's.
  if (st.face->num_glyphs > kMaxGlyphIndex + 1) {
    return {FreetypeError::too_many_glyphs, std::to_string(st.face->num_glyphs - 1)};
  }
  out.unicode = FT_Select_Charmap(st.face, FT_ENCODING_UNICODE) == 0;
  if (!out.unicode && st.face->num_charmaps > 0) {
    static_cast<void>(FT_Set_Charmap(st.face, st.face->charmaps[0]));
    // A BDF or PCF font that names no charset at all is taken at its word: its encodings are
    // code points, as in most hand-made BDF files. One that names another charset is not.
    const std::string_view format = FT_Get_Font_Format(st.face);
    const char* encoding = nullptr;
    const char* registry = nullptr;
    if (format == "BDF" || format == "PCF") {
      if (FT_Get_BDF_Charset_ID(st.face, &encoding, &registry) != 0 || registry == nullptr ||
          *registry == '\0') {
        out.unicode = true;
      } else {
        out.codepage = charset_codepage(registry, encoding == nullptr ? "" : encoding);
      }
    } else if (format == "Windows FNT") {
      FT_WinFNT_HeaderRec header;
      if (FT_Get_WinFNT_Header(st.face, &header) == 0) out.codepage = fnt_codepage(header.charset);
    }
  }
  out.scalable = FT_IS_SCALABLE(st.face);
  return out.scalable ? choose_outline_size(st.face, height, size, out)
                      : choose_strike(st.face, height, size, out);
}

}  // namespace

FreetypeResult open_freetype_font(std::vector<std::uint8_t> bytes, std::int32_t height,
                                  std::int32_t size, FreetypeFont& out) {
  return open_font(std::move(bytes), height, size, false, out);
}

FreetypeResult open_freetype_bdf(std::vector<std::uint8_t> bytes, FreetypeFont& out) {
  return open_font(std::move(bytes), 0, 0, true, out);
}

FreetypeResult unpack_font(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out,
                           bool& packed) {
  out.clear();
  const OpenPacked open = packing(bytes);
  packed = open != nullptr;
  if (!packed) return {};
  out.assign(bytes.begin(), bytes.end());
  if (FreetypeResult r = unpack(out, open); r.error != FreetypeError::none) return r;
  if (packing(out) != nullptr) return {FreetypeError::packed_twice, {}};
  return {};
}

std::vector<std::uint32_t> freetype_codes(const FreetypeFont& font) {
  std::vector<std::uint32_t> codes;
  FT_UInt index = 0;
  for (FT_ULong code = FT_Get_First_Char(font.state->face, &index); index != 0;
       code = FT_Get_Next_Char(font.state->face, code, &index)) {
    codes.push_back(static_cast<std::uint32_t>(code));
  }
  return codes;
}

FreetypeResult load_freetype_glyph(FreetypeFont& font, std::uint32_t code, SourceGlyph& out,
                                   bool& found) {
  found = false;
  FT_Face face = font.state->face;
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0) return {};
  // Hinted for monochrome and rendered to 1 bit; a bitmap font's strike comes as it is.
  const FT_Int32 flags = font.scalable ? FT_LOAD_RENDER | FT_LOAD_TARGET_MONO : FT_LOAD_RENDER;
  if (FT_Error e = FT_Load_Glyph(face, index, flags); e != 0) return freetype_failed(e);
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.width > static_cast<unsigned>(kMaxSourceSide) ||
      bm.rows > static_cast<unsigned>(kMaxSourceSide) || slot->advance.x < 0 ||
      slot->advance.x > FT_Pos{kMaxSourceSide} * 64) {
    return {FreetypeError::too_large, {}};
  }
  found = true;
  out.width = static_cast<std::int32_t>(bm.width);
  out.rows = static_cast<std::int32_t>(bm.rows);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.advance = static_cast<std::int32_t>((slot->advance.x + 32) >> 6);
  const std::size_t stride = static_cast<std::size_t>((out.width + 7) / 8);
  out.bits.assign(stride * bm.rows, 0);
  // A BDF glyph without a BITMAP line has its size but no rows: it is blank.
  if (bm.rows == 0 || bm.width == 0 || bm.buffer == nullptr) return {};

  if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
    const unsigned pitch = static_cast<unsigned>(bm.pitch < 0 ? -bm.pitch : bm.pitch);
    for (unsigned r = 0; r < bm.rows; ++r) {
      // A negative pitch stores the rows bottom up.
      const unsigned from = bm.pitch < 0 ? bm.rows - 1 - r : r;
      std::memcpy(out.bits.data() + r * stride, bm.buffer + std::size_t{from} * pitch,
                  std::min<std::size_t>(stride, pitch));
    }
    return {};
  }
  // Gray strikes (BDF of 2, 4 or 8 bits a pixel): ink where the pixel is at least half dark.
  FT_Bitmap gray;
  FT_Bitmap_Init(&gray);
  if (FT_Error e = FT_Bitmap_Convert(font.state->library, &bm, &gray, 1); e != 0) {
    return freetype_failed(e);
  }
  const unsigned levels = gray.num_grays > 1 ? gray.num_grays : 2;
  const unsigned pitch = static_cast<unsigned>(gray.pitch < 0 ? -gray.pitch : gray.pitch);
  for (unsigned r = 0; r < gray.rows && r < bm.rows; ++r) {
    const unsigned from = gray.pitch < 0 ? gray.rows - 1 - r : r;
    for (unsigned c = 0; c < gray.width && c < bm.width; ++c) {
      if (gray.buffer[std::size_t{from} * pitch + c] * 2u >= levels - 1 &&
          gray.buffer[std::size_t{from} * pitch + c] != 0) {
        out.bits[r * stride + c / 8] |= static_cast<std::uint8_t>(0x80u >> (c % 8));
      }
    }
  }
  FT_Bitmap_Done(font.state->library, &gray);
  return {};
}

}  // namespace kit
