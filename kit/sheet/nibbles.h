// Rows of palette indices as stored, above all of 4 bits, two pixels a byte, the first in the top
// bits, as a sheet is stored: the bulk steps of checking them and of reading a sheet's cells
// straight from them. Bit masks here hold one bit a pixel, the first pixel in the top bit of
// byte 0, as a glyph's bitmap rows do.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

// How the bulk steps run: in plain code, with SSE2 or with AVX2 (x86-64). The best the CPU has
// is chosen once a picture; tests run each one that can run here.
enum class NibblePath { plain, sse2, avx2 };
NibblePath best_nibble_path();

// A word's bytes in the other order.
inline std::uint64_t swap_bytes(std::uint64_t v) {
#if defined(__GNUC__)
  return __builtin_bswap64(v);
#else
  std::uint64_t r = 0;
  for (int i = 0; i < 8; ++i, v >>= 8) r = r << 8 | (v & 0xFF);
  return r;
#endif
}

// The code a nibble at a time: 0x1111... times the code.
constexpr std::uint64_t nibble_repeat(unsigned code) {
  return 0x1111111111111111ull * (code & 0xF);
}

// 16 bits, the first pixel on top, as 16 nibbles of a big-endian word: bit i to bit 4 i.
constexpr std::uint64_t spread_bits(std::uint64_t bits) {
  bits = (bits | bits << 24) & 0x000000FF000000FFull;
  bits = (bits | bits << 12) & 0x000F000F000F000Full;
  bits = (bits | bits << 6) & 0x0303030303030303ull;
  return (bits | bits << 3) & 0x1111111111111111ull;
}

// The other way: bit 4 i of a word to bit i.
constexpr std::uint64_t gather_bits(std::uint64_t nibbles) {
  nibbles &= 0x1111111111111111ull;
  nibbles = (nibbles | nibbles >> 3) & 0x0303030303030303ull;
  nibbles = (nibbles | nibbles >> 6) & 0x000F000F000F000Full;
  nibbles = (nibbles | nibbles >> 12) & 0x000000FF000000FFull;
  return (nibbles | nibbles >> 24) & 0xFFFF;
}

// Whether every index in a row of `width` indices of `depth` bits (1, 2, 4 or 8; packed below 8,
// the last byte's unused bits not looked at) is below limit, which is 1 to 2^depth - 1.
[[nodiscard]] bool indices_below(NibblePath path, const std::uint8_t* row, std::uint32_t width,
                                 int depth, int limit);

// Where the 2n nibbles of row are `code`: 2n bits into mask, which has room for n / 4 + 2 bytes
// (the bits past 2n are set or not).
void nibbles_equal(const std::uint8_t* row, std::size_t n, unsigned code, std::uint8_t* mask);

// A row checked against what it must be and its ink taken in one pass: with x = row ^ expect a
// byte at a time, whether x & care is zero throughout, and bit `bit` (0 to 3) of each nibble of
// x into ink as a mask of 2n bits (room for n / 4 + 8 bytes). Nothing past row + n is read;
// expect and care are readable to n rounded up to 32, and zero past n.
[[nodiscard]] bool check_and_ink(NibblePath path, const std::uint8_t* row,
                                 const std::uint8_t* expect, const std::uint8_t* care,
                                 std::size_t n, unsigned bit, std::uint8_t* ink);

// Where each cell's row goes: for cell c, the bit of a row's ink its pixels begin at, its pixels
// left of the glyph's width (from the top bit), its glyph's first byte in the block and the
// glyph's bytes a row.
struct CellRows {
  const std::uint32_t* ink_at = nullptr;
  const std::uint64_t* lefts = nullptr;
  const std::uint64_t* offsets = nullptr;
  const std::uint32_t* row_bytes = nullptr;
  std::size_t count = 0;
};

// Row j of every cell taken from a row's ink (readable 8 bytes past each cell's first byte) and
// ORed into its glyph as eight bytes, the first pixel in the top bit of the first: the block is
// zero where a row is stored, and the bytes past the row's stay zero or are a row still to come.
void store_cell_rows(NibblePath path, const std::uint8_t* ink, const CellRows& cells,
                     std::uint8_t* block, std::uint32_t j);

}  // namespace kit
