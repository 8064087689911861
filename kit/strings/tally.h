// The distinct characters of a text, each with how often it is used and where first: a flat
// table for the Basic Multilingual Plane and a hash map past it, so memory grows with the
// characters and not with the text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "kit/strings/utf8_stream.h"

namespace kit {

struct CharUse {
  char32_t c = 0;
  std::uint64_t count = 0;
  std::size_t file = 0;  // which of the texts it is first used in
  TextPlace first;
};

struct Tally {
  std::vector<std::uint32_t> bmp = std::vector<std::uint32_t>(0x10000, 0);  // 1 + the use's slot
  std::unordered_map<char32_t, std::uint32_t> rest;
  std::vector<CharUse> uses;
};

inline void count_char(Tally& t, char32_t c, std::size_t file, const TextPlace& at) {
  std::uint32_t* slot = nullptr;
  if (c < 0x10000) {
    slot = &t.bmp[c];
  } else {
    slot = &t.rest[c];
  }
  if (*slot == 0) {
    t.uses.push_back({c, 0, file, at});
    *slot = static_cast<std::uint32_t>(t.uses.size());
  }
  ++t.uses[*slot - 1].count;
}

// The uses in the order of their characters.
inline std::vector<CharUse> sorted_uses(const Tally& t) {
  std::vector<CharUse> out = t.uses;
  std::sort(out.begin(), out.end(), [](const CharUse& a, const CharUse& b) { return a.c < b.c; });
  return out;
}

}  // namespace kit
