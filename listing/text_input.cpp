// The text-mode layer: Ctrl-Z ends the input, CR LF reads as LF, line pieces and characters share
// one position.
#include "listing/text_input.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "listing/simd.h"

namespace listing {

namespace {

// Small enough to stay in the cache between the copy in and the scan.
constexpr std::size_t kBlock = 128 * 1024;
constexpr std::size_t kSlack = 64;

// The first Ctrl-Z or carriage return in [p, last), or last: most listings hold neither, and one
// pass over the block then settles both.
const char* first_special_plain(const char* p, const char* last) {
  while (p < last && *p != 0x1A && *p != '\r') ++p;
  return p;
}

#ifdef GLYPH_FAST_X86
const char* first_special_sse2(const char* p, const char* last) {
  const __m128i z = _mm_set1_epi8(0x1A);
  const __m128i cr = _mm_set1_epi8('\r');
  for (; last - p >= 64; p += 64) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) {
      v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      v[k] = _mm_or_si128(_mm_cmpeq_epi8(v[k], z), _mm_cmpeq_epi8(v[k], cr));
    }
    const __m128i any = _mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  return first_special_plain(p, last);
}

__attribute__((target("avx2"))) const char* first_special_avx2(const char* p, const char* last) {
  // One lookup finds both: a byte is looked up by its low four bits (a byte with the top bit set
  // looks up 0), and only Ctrl-Z and CR find themselves; the other entries match no byte.
  const __m256i self =
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0x1A, -1, -1, '\r', -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, 0x1A, -1, -1, '\r', -1, -1);
  for (; last - p >= 128; p += 128) {
    __m256i v[4];
    for (int k = 0; k < 4; ++k) {
      v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
      v[k] = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(self, v[k]), v[k]);
    }
    const __m256i any = _mm256_or_si256(_mm256_or_si256(v[0], v[1]), _mm256_or_si256(v[2], v[3]));
    if (!_mm256_testz_si256(any, any)) break;
  }
  return first_special_sse2(p, last);
}
#endif

const char* first_special(FastPath scan, const char* p, const char* last) {
#ifdef GLYPH_FAST_X86
  if (scan == FastPath::avx2) return first_special_avx2(p, last);
  if (scan == FastPath::sse2) return first_special_sse2(p, last);
#endif
  (void)scan;
  return first_special_plain(p, last);
}

// Drops every carriage return that stands directly before a line feed in [first, last); returns
// the new end.
char* drop_cr_before_lf(char* first, char* last) {
  char* out = first;
  char* in = first;
  while (true) {
    char* cr = static_cast<char*>(std::memchr(in, '\r', static_cast<std::size_t>(last - in)));
    if (cr == nullptr) break;
    const bool before_lf = cr + 1 < last && cr[1] == '\n';
    char* keep_end = before_lf ? cr : cr + 1;
    if (out != in) std::memmove(out, in, static_cast<std::size_t>(keep_end - in));
    out += keep_end - in;
    in = cr + 1;
  }
  if (out != in) std::memmove(out, in, static_cast<std::size_t>(last - in));
  return out + (last - in);
}

// Fills the buffer with the next text; false when there is none (the end, or an error).
bool refill(TextInput& in) {
  while (!in.source_done) {
    // The raw bytes land on an aligned address, which the kernel copies to much faster; the slot
    // before them takes a carriage return held back from the previous block.
    char* const raw = in.buf.data() + kSlack;
    char* first = raw;
    if (in.held_cr) {
      raw[-1] = '\r';
      first = raw - 1;
      in.held_cr = false;
    }
    const std::ptrdiff_t got =
        in.src.read(in.src.ctx, reinterpret_cast<std::uint8_t*>(raw), kBlock);
    if (got < 0) {
      in.error = true;
      return false;
    }
    char* last = raw + got;
    if (got == 0) in.source_done = true;
    const auto special = static_cast<std::size_t>(first_special(in.scan, raw, last) - raw);
    if (special < static_cast<std::size_t>(got)) {
      if (void* z = std::memchr(raw + special, 0x1A, static_cast<std::size_t>(got) - special)) {
        last = static_cast<char*>(z);
        in.source_done = true;
      }
    }
    // Nothing to drop unless a carriage return was held back or stands before the end.
    if (first != raw || special < static_cast<std::size_t>(last - raw)) {
      last = drop_cr_before_lf(first, last);
    }
    if (!in.source_done && last > first && last[-1] == '\r') {
      in.held_cr = true;
      --last;
    }
    in.text_before += in.end - in.block_first;
    in.block_first = in.pos = static_cast<std::size_t>(first - in.buf.data());
    in.end = static_cast<std::size_t>(last - in.buf.data());
    if (in.pos < in.end) return true;
  }
  return false;
}

ReadStatus no_more_text(TextInput& in) {
  if (in.error) return ReadStatus::error;
  in.eof = true;
  return ReadStatus::end;
}

}  // namespace

bool open_text_input(TextInput& in, fon::ByteSource src, FastPath scan) {
  in.src = src;
  in.scan = resolve_fast_path(scan);
  return in.buf.resize_zeroed(kSlack + kBlock);
}

ReadStatus read_piece(TextInput& in, std::string_view& piece) {
  if (in.eof) return ReadStatus::end;
  if (in.error) return ReadStatus::error;
  if (in.pos == in.end && !refill(in)) return no_more_text(in);

  const char* text = in.buf.data() + in.pos;
  std::size_t avail = in.end - in.pos;
  const std::size_t limit = std::min(avail, kMaxPiece);
  if (const void* lf = std::memchr(text, '\n', limit)) {
    const auto n = static_cast<std::size_t>(static_cast<const char*>(lf) - text) + 1;
    piece = {text, n};
    in.pos += n;
    return ReadStatus::ok;
  }
  if (avail >= kMaxPiece) {
    piece = {text, kMaxPiece};
    in.pos += kMaxPiece;
    return ReadStatus::ok;
  }

  // The piece runs past the buffered text: gather it across blocks.
  std::size_t len = 0;
  while (true) {
    std::memcpy(in.piece + len, text, avail);
    len += avail;
    in.pos = in.end;
    if (!refill(in)) {
      piece = {in.piece, len};
      return no_more_text(in);
    }
    text = in.buf.data() + in.pos;
    avail = in.end - in.pos;
    const std::size_t room = kMaxPiece - len;
    const std::size_t n_limit = std::min(avail, room);
    const void* lf = std::memchr(text, '\n', n_limit);
    if (lf != nullptr || avail >= room) {
      const std::size_t n =
          lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) + 1 : room;
      std::memcpy(in.piece + len, text, n);
      in.pos += n;
      piece = {in.piece, len + n};
      return ReadStatus::ok;
    }
  }
}

ReadStatus peek_chars(TextInput& in, std::string_view& chars) {
  if (in.eof) return ReadStatus::end;
  if (in.error) return ReadStatus::error;
  if (in.pos == in.end && !refill(in)) return no_more_text(in);
  chars = {in.buf.data() + in.pos, in.end - in.pos};
  return ReadStatus::ok;
}

namespace {

const char* find_text(const char* first, const char* last, std::string_view key) {
  while (static_cast<std::size_t>(last - first) >= key.size()) {
    const auto* c = static_cast<const char*>(
        std::memchr(first, key[0], static_cast<std::size_t>(last - first) - key.size() + 1));
    if (c == nullptr) return nullptr;
    if (std::memcmp(c + 1, key.data() + 1, key.size() - 1) == 0) return c;
    first = c + 1;
  }
  return nullptr;
}

// Eight bytes at a time, since a long line is scanned back to its start.
const char* find_last_lf(const char* first, const char* last) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  while (last - first >= 8) {
    std::uint64_t word;
    std::memcpy(&word, last - 8, 8);
    const std::uint64_t x = word ^ (kOnes * '\n');
    if (((x - kOnes) & ~x & (kOnes * 0x80)) != 0) break;  // a line feed is among them
    last -= 8;
  }
  while (last > first) {
    if (*--last == '\n') return last;
  }
  return nullptr;
}

}  // namespace

bool find_in_buffer(TextInput& in, std::string_view key, std::string_view& after) {
  if (in.eof || in.error || key.empty() || key.size() > kMaxPiece) return false;
  const char* const base = in.buf.data();
  const char* const first = base + in.pos;
  const char* const last = base + in.end;
  // Pieces start at the current position, after every line feed, and every 254 characters
  // within a line.
  const char* line = first;
  const char* scanned = first;
  const char* from = first;
  while (const char* at = find_text(from, last, key)) {
    if (const char* lf = find_last_lf(scanned, at)) line = lf + 1;
    scanned = at;
    const char* piece = line + (static_cast<std::size_t>(at - line) / kMaxPiece) * kMaxPiece;
    const char* piece_limit = piece + kMaxPiece;
    if (at + key.size() > piece_limit) {
      // The key straddles two pieces and is in neither.
      from = at + 1;
      continue;
    }
    const char* text = at + key.size();
    const char* stop = std::min(piece_limit, last);
    const auto* lf =
        static_cast<const char*>(std::memchr(text, '\n', static_cast<std::size_t>(stop - text)));
    if (lf == nullptr && piece_limit > last) {
      // The piece runs past the buffered text: read_piece takes it from its start.
      in.pos = static_cast<std::size_t>(piece - base);
      return false;
    }
    const char* piece_end = lf != nullptr ? lf + 1 : piece_limit;
    after = {text, static_cast<std::size_t>(piece_end - text)};
    in.pos = static_cast<std::size_t>(piece_end - base);
    return true;
  }
  // No piece that lies wholly in the buffer holds the key: all of them are consumed, also those
  // of a line that goes on past the buffer, so no text is ever searched twice whatever its lines.
  if (const char* lf = find_last_lf(scanned, last)) line = lf + 1;
  const auto whole = (static_cast<std::size_t>(last - line) / kMaxPiece) * kMaxPiece;
  in.pos = static_cast<std::size_t>(line + whole - base);
  return false;
}

const char* find_ctrl_z_or_cr(const char* p, const char* last, FastPath scan) {
  return first_special(resolve_fast_path(scan), p, last);
}

ReadStatus read_char(TextInput& in, char& c) {
  std::string_view chars;
  const ReadStatus st = peek_chars(in, chars);
  if (st == ReadStatus::ok) {
    c = chars[0];
    consume(in, 1);
  }
  return st;
}

}  // namespace listing
