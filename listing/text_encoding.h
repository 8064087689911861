// Texts saved by Windows editors: a UTF-8 byte-order mark is skipped, and a text that starts with
// a UTF-16 one (FF FE or FE FF) is decoded to UTF-8, each invalid sequence becoming U+FFFD. Every
// reader of a listing, partial listing or map takes its text through here, so all of them read
// the same characters from the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fonfile/buffer.h"
#include "fonfile/byte_source.h"

namespace listing {

enum class TextEncoding { plain, utf8_bom, utf16le, utf16be };

// What the first bytes announce; `head` holds at least three bytes or the whole text.
TextEncoding detect_encoding(std::span<const std::uint8_t> head);
std::size_t bom_size(TextEncoding e);

// UTF-16 without a mark, which no reader guesses at: every other byte of the first characters
// is zero. Readers refuse it with a line that says how to save the file.
bool utf16_without_bom(std::span<const std::uint8_t> head);

// UTF-16 to UTF-8, fed in pieces of any size, odd ones too.
struct Utf16Decoder {
  bool big_endian = false;
  bool has_byte = false;  // the first byte of a unit whose second comes with the next piece
  std::uint8_t byte = 0;
  char16_t high = 0;  // a high surrogate waiting for its low one; 0 when none
};

// Each input byte gives at most this many output bytes, plus kUtf16Slack for what was held.
inline constexpr std::size_t kUtf16Slack = 9;
inline constexpr std::size_t utf16_out_room(std::size_t in) {
  return (in + 1) / 2 * 3 + kUtf16Slack;
}

// Decodes n bytes into out (room for utf16_out_room(n)); returns the bytes written.
std::size_t decode_utf16(Utf16Decoder& d, const std::uint8_t* in, std::size_t n, char* out);
// At the end of the text: what was held is an invalid sequence.
std::size_t finish_utf16(Utf16Decoder& d, char* out);

// The text of a file read whole, as UTF-8: after a UTF-8 byte-order mark, or decoded from UTF-16
// into storage. False only when storage cannot be allocated.
[[nodiscard]] bool utf8_text(std::span<const char> bytes, std::string& storage,
                             std::string_view& text);

// A source that reads another one as UTF-8 text, as utf8_text does a whole one. It holds the
// source's bytes of UTF-16 that have not been decoded yet.
struct DecodingSource {
  fon::ByteSource src;
  bool started = false;
  bool src_done = false;
  TextEncoding encoding = TextEncoding::plain;
  Utf16Decoder utf16;
  fon::Buffer<std::uint8_t> raw;
  std::size_t raw_pos = 0;
  std::size_t raw_end = 0;
};

inline void start_decoding(DecodingSource& d, fon::ByteSource src) {
  d.src = src;
  d.started = d.src_done = false;
  d.encoding = TextEncoding::plain;
  d.utf16 = Utf16Decoder{};
  d.raw_pos = d.raw_end = 0;
}

// Reads up to n bytes (n at least 16; the first read's n is the size of every later one) of the
// text; the source's contract: 0 at the end, -1 on a read error.
std::ptrdiff_t read_decoded(DecodingSource& d, std::uint8_t* dst, std::size_t n);

}  // namespace listing
