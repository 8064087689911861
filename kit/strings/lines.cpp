// Plain lines: the checks that let a whole line be taken in one loop.
#include "kit/strings/lines.h"

#include <cstring>

#include "listing/simd.h"

namespace kit {

namespace {

constexpr std::uint64_t kLowBits = 0x0101010101010101u;
constexpr std::uint64_t kSevenBits = 0x7F7F7F7F7F7F7F7Fu;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// The high bit of each byte of v that is not zero, exactly (no carries between bytes).
constexpr std::uint64_t nonzero_bytes(std::uint64_t v) {
  return (((v & kSevenBits) + kSevenBits) | v) & kHighBits;
}

// How many bytes from p on are ASCII other than CR, looked at 16 or 8 at a time; it may stop
// short of the first other byte, never past it.
std::size_t ascii_run(const char* p, std::size_t n) {
  std::size_t i = 0;
#ifdef GLYPH_FAST_X86
  const __m128i cr = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // The high bit is set in bytes past ASCII; CR compares equal.
    if (_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, cr))) != 0) return i;
  }
#endif
  for (; i + 8 <= n; i += 8) {
    std::uint64_t v;
    std::memcpy(&v, p + i, sizeof v);
    // A byte is CR when v ^ CR has it zero; the order of the bytes does not matter here.
    if (((v & kHighBits) | (~nonzero_bytes(v ^ (kLowBits * 0x0Du)) & kHighBits)) != 0) return i;
  }
  return i;
}

}  // namespace

bool decode_plain_line(std::string_view line, std::vector<char32_t>& chars, std::size_t& count) {
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t n = line.size();
  if (chars.size() < n) chars.resize(n);
  char32_t* out = chars.data();
  std::size_t k = 0;
  std::size_t i = 0;
  while (i < n) {
    const unsigned b = p[i];
    if (b < 0x80) {
      // A long run 8 or 16 bytes at a time, then byte by byte to the next byte past ASCII.
      const std::size_t run = ascii_run(line.data() + i, n - i);
      for (std::size_t j = 0; j < run; ++j) out[k + j] = p[i + j];
      k += run;
      i += run;
      for (; i < n && p[i] < 0x80; ++i) {
        if (p[i] == '\r') return false;
        out[k++] = p[i];
      }
    } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0u) == 0x80) {
      // Two bytes, the most common sequence past ASCII: any continuation byte follows.
      out[k++] = (b & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu);
      i += 2;
    } else {
      const std::size_t len = lines_detail::sequence_length(p + i, n - i);
      if (len == 0) return false;
      static_cast<void>(lines_detail::decode_at(p + i, out[k++]));
      i += len;
    }
  }
  count = k;
  return true;
}

bool is_plain(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      i += ascii_run(bytes.data() + i, n - i);
      for (; i < n && p[i] < 0x80; ++i) {
        if (p[i] == '\r') return false;
      }
    } else {
      const std::size_t len = lines_detail::sequence_length(p + i, n - i);
      if (len == 0) return false;
      i += len;
    }
  }
  return true;
}

void line_matches(const Exclusion& e, std::string_view line,
                  std::vector<std::pair<std::size_t, std::size_t>>& spans) {
  spans.clear();
  // A bounded pattern's search is itself a search for its first byte.
  if (e.pattern && (e.bounded || next_candidate(e, line, 0) != std::string_view::npos)) {
    find_matches(e, line, spans);
  }
}

}  // namespace kit
