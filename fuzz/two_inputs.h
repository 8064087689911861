// Two inputs in one fuzz input: a 4-byte little-endian length, the first input of that length
// (cut to what is there), then the second. Seeds are written the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace fuzz {

struct TwoInputs {
  std::span<const std::uint8_t> first;
  std::span<const std::uint8_t> second;
};

inline TwoInputs split_two(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return {{data, size}, {}};
  const std::size_t n = std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                        std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24;
  const std::size_t first = n < size - 4 ? n : size - 4;
  return {{data + 4, first}, {data + 4 + first, size - 4 - first}};
}

}  // namespace fuzz
