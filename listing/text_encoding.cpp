// Byte-order marks and UTF-16, decoded by hand so every system reads the same text.
#include "listing/text_encoding.h"

#include <algorithm>
#include <cstring>

namespace listing {

namespace {

// Turns text with a byte-order mark into UTF-8 without one, either a whole buffer at once
// (utf8_text) or block by block from a source (read_decoded). Both recognise the mark with
// detect_encoding, skip bom_size bytes and send UTF-16 through decode_utf16, then finish_utf16 at
// the end. Utf16Decoder carries what a block boundary can split: half a code unit, or a high
// surrogate still waiting for its partner. Ill-formed UTF-16 becomes U+FFFD rather than an error.
constexpr char32_t kReplacement = 0xFFFD;

// Writes one to four bytes with no bounds check, so callers must reserve the room. U+FFFD, for
// instance, becomes EF BF BD.
char* put_utf8(char* out, char32_t c) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// A high surrogate writes nothing until the next unit arrives. One call can therefore write six
// bytes: U+FFFD for an unpaired surrogate, then a three-byte character.
char* put_unit(Utf16Decoder& d, char* out, char16_t u) {
  const bool is_high = u >= 0xD800 && u <= 0xDBFF;
  const bool is_low = u >= 0xDC00 && u <= 0xDFFF;
  if (d.high != 0) {
    if (is_low) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      const char32_t c = 0x10000 + ((char32_t{d.high} - 0xD800) << 10) + (char32_t{u} - 0xDC00);
      d.high = 0;
      return put_utf8(out, c);
    }
    d.high = 0;
    out = put_utf8(out, kReplacement);
  }
  if (is_high) {
    d.high = u;
    return out;
  }
  return put_utf8(out, is_low ? kReplacement : char32_t{u});
}

char16_t unit(const Utf16Decoder& d, std::uint8_t first, std::uint8_t second) {
  return d.big_endian ? static_cast<char16_t>(first << 8 | second)
                      : static_cast<char16_t>(second << 8 | first);
}

}  // namespace

// Needs three bytes to be sure: a head cut off after EF BB counts as plain.
TextEncoding detect_encoding(std::span<const std::uint8_t> head) {
  if (head.size() >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
    return TextEncoding::utf8_bom;
  }
  if (head.size() >= 2 && head[0] == 0xFF && head[1] == 0xFE) return TextEncoding::utf16le;
  if (head.size() >= 2 && head[0] == 0xFE && head[1] == 0xFF) return TextEncoding::utf16be;
  return TextEncoding::plain;
}

bool utf16_without_bom(std::span<const std::uint8_t> b) {
  if (detect_encoding(b) != TextEncoding::plain) return false;
  const std::size_t n = std::min<std::size_t>(b.size() & ~std::size_t{1}, 64);
  if (n < 4) return false;
  bool even = true;
  bool odd = true;
  // All pairs must have their zero byte on the same side, so one character from U+0100 up within
  // the first 32 units is enough to say no. 41 00 0A 00 leaves odd true.
  for (std::size_t i = 0; i < n; i += 2) {
    even = even && b[i] == 0 && b[i + 1] != 0;
    odd = odd && b[i + 1] == 0 && b[i] != 0;
  }
  return even || odd;
}

std::size_t bom_size(TextEncoding e) {
  switch (e) {
    case TextEncoding::plain:
      return 0;
    case TextEncoding::utf8_bom:
      return 3;
    case TextEncoding::utf16le:
    case TextEncoding::utf16be:
      return 2;
  }
  return 0;
}

std::size_t decode_utf16(Utf16Decoder& d, const std::uint8_t* in, std::size_t n, char* out) {
  char* const first = out;
  std::size_t i = 0;
  // The byte left over from the last block is the first half of a unit, so in[0] completes it and
  // pairing goes on from in[1]. An empty block leaves it waiting.
  if (d.has_byte && n > 0) {
    out = put_unit(d, out, unit(d, d.byte, in[0]));
    d.has_byte = false;
    i = 1;
  }
  for (; i + 1 < n; i += 2) {
    const char16_t u = unit(d, in[i], in[i + 1]);
    // Plain ASCII, the bulk of a listing, goes straight through.
    if (u < 0x80 && d.high == 0) {
      *out++ = static_cast<char>(u);
    } else {
      // ASCII comes here too while a high surrogate is held, because its U+FFFD must be written
      // first.
      out = put_unit(d, out, u);
    }
  }
  if (i < n) {
    d.has_byte = true;
    d.byte = in[i];
  }
  return static_cast<std::size_t>(out - first);
}

std::size_t finish_utf16(Utf16Decoder& d, char* out) {
  char* const first = out;
  // The surrogate came before the odd byte, so it is replaced first. Clearing both afterwards
  // makes a second call write nothing.
  if (d.high != 0) out = put_utf8(out, kReplacement);
  if (d.has_byte) out = put_utf8(out, kReplacement);
  d.high = 0;
  d.has_byte = false;
  return static_cast<std::size_t>(out - first);
}

// For plain text and UTF-8, text points into bytes and storage is left alone; for UTF-16 it points
// into storage. The view is good only as long as that buffer stays unchanged.
bool utf8_text(std::span<const char> bytes, std::string& storage, std::string_view& text) {
  const std::span<const std::uint8_t> raw{reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          bytes.size()};
  const TextEncoding e = detect_encoding(raw);
  const std::size_t skip = bom_size(e);
  if (e == TextEncoding::plain || e == TextEncoding::utf8_bom) {
    text = {bytes.data() + skip, bytes.size() - skip};
    return true;
  }
  const std::size_t n = raw.size() - skip;
  // No exceptions leave here: a text too large to hold decoded is refused by its size first.
  if (utf16_out_room(n) > storage.max_size() / 2) return false;
  storage.resize(utf16_out_room(n));
  Utf16Decoder d;
  d.big_endian = e == TextEncoding::utf16be;
  std::size_t len = decode_utf16(d, raw.data() + skip, n, storage.data());
  len += finish_utf16(d, storage.data() + len);
  storage.resize(len);
  text = storage;
  return true;
}

namespace {

// Reads into dst until its first three bytes are in or the source has ended; the count, or -1.
std::ptrdiff_t read_head(DecodingSource& d, std::uint8_t* dst, std::size_t n) {
  std::size_t got = 0;
  // A source may return less than was asked for, so reading goes on until detect_encoding has
  // enough. This needs n to be at least 3.
  while (got < 3) {
    const std::ptrdiff_t r = d.src.read(d.src.ctx, dst + got, n - got);
    if (r < 0) return -1;
    if (r == 0) {
      d.src_done = true;
      break;
    }
    got += static_cast<std::size_t>(r);
  }
  return static_cast<std::ptrdiff_t>(got);
}

}  // namespace

std::ptrdiff_t read_decoded(DecodingSource& d, std::uint8_t* dst, std::size_t n) {
  if (!d.started) {
    // The first read goes where every read of a plain text goes, so such a text is read in the
    // same blocks as without this layer; only a mark makes it look further.
    d.started = true;
    const std::ptrdiff_t got = read_head(d, dst, n);
    if (got <= 0) return got;
    const auto len = static_cast<std::size_t>(got);
    d.encoding = detect_encoding({dst, len});
    const std::size_t skip = bom_size(d.encoding);
    switch (d.encoding) {
      case TextEncoding::plain:
        return got;
      case TextEncoding::utf8_bom:
        std::memmove(dst, dst + skip, len - skip);
        // When only the mark has arrived, returning 0 would look like the end of the text, so the
        // source is read again at once.
        if (len > skip || d.src_done) return static_cast<std::ptrdiff_t>(len - skip);
        return d.src.read(d.src.ctx, dst, n);
      case TextEncoding::utf16le:
      case TextEncoding::utf16be:
        break;
    }
    // UTF-16: the bytes read are held and decoded from there, as every later read is.
    d.utf16.big_endian = d.encoding == TextEncoding::utf16be;
    // Decoding in place would overwrite unread input, since two bytes can become three. The size
    // set here is also the most that each later read asks for.
    if (!d.raw.resize_zeroed(std::max(len, n))) return -1;
    std::memcpy(d.raw.data(), dst + skip, len - skip);
    d.raw_end = len - skip;
  } else if (d.encoding == TextEncoding::plain || d.encoding == TextEncoding::utf8_bom) {
    return d.src_done ? 0 : d.src.read(d.src.ctx, dst, n);
  }
  char* const out = reinterpret_cast<char*>(dst);
  std::size_t written = 0;
  while (true) {
    if (d.raw_pos == d.raw_end) {
      if (d.src_done) break;
      d.raw_pos = d.raw_end = 0;
      const std::ptrdiff_t r = d.src.read(d.src.ctx, d.raw.data(), d.raw.size());
      if (r < 0) return -1;
      if (r == 0) {
        d.src_done = true;
        break;
      }
      d.raw_end = static_cast<std::size_t>(r);
    }
    if (n - written < utf16_out_room(2)) break;
    // Two input bytes give at most three output bytes: with 100 bytes left after the slack, 66 are
    // taken and fill at most 99. The slack is kept for what a held surrogate or byte adds.
    const std::size_t room = (n - written - kUtf16Slack) / 3 * 2;
    const std::size_t take = std::min(room, d.raw_end - d.raw_pos);
    written += decode_utf16(d.utf16, d.raw.data() + d.raw_pos, take, out + written);
    d.raw_pos += take;
    // Returns what it has rather than wait for another read. With nothing written, as after a lone
    // byte, the loop goes on, because 0 would mean the end.
    if (written > 0 && d.raw_pos == d.raw_end) break;
  }
  // Waits until the held bytes are used up as well, since the loop can also stop for lack of room.
  if (d.src_done && d.raw_pos == d.raw_end) written += finish_utf16(d.utf16, out + written);
  return static_cast<std::ptrdiff_t>(written);
}

}  // namespace listing
