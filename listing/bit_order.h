// Pixel characters are classified into masks whose first character is the lowest bit, and bitmap
// bytes hold the leftmost pixel in the top bit: this table turns one order into the other.
#pragma once

#include <array>
#include <cstdint>

namespace listing {

constexpr std::array<std::uint8_t, 256> make_reversed() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    for (unsigned i = 0; i < 8; ++i) {
      if ((b & (1u << i)) != 0) t[b] = static_cast<std::uint8_t>(t[b] | (0x80u >> i));
    }
  }
  return t;
}
inline constexpr auto kReversed = make_reversed();

}  // namespace listing
