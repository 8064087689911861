// Character map files and glyph ranges. The input is a map file's text, then optionally a NUL and
// range arguments one a line, named through that map (or through `unicode` when the map fails).
// A map that loads must answer both ways consistently; ranges that parse must come out sorted,
// merged and inside 32 bits, and a range of characters must name only glyphs the map has.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kit/text/charmap.h"
#include "kit/text/ranges.h"

namespace {

void check_map(const kit::CharMap& map) {
  FUZZ_CHECK(std::is_sorted(map.by_index.begin(), map.by_index.end()));
  FUZZ_CHECK(map.by_index.size() == map.by_char.size());
  for (std::size_t i = 1; i < map.by_index.size(); ++i) {
    FUZZ_CHECK(map.by_index[i - 1].first != map.by_index[i].first);
  }
  for (const auto& [index, c] : map.by_index) {
    FUZZ_CHECK(kit::to_char(map, index) == c);
    // A character at several indices names the lowest of them.
    const std::optional<std::uint32_t> back = kit::to_index(map, c);
    FUZZ_CHECK(back && *back <= index && kit::to_char(map, *back) == c);
  }
}

void check_ranges(const std::vector<kit::Range>& ranges, const kit::CharMap& map,
                  const std::vector<std::string>& args) {
  FUZZ_CHECK(!ranges.empty());
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    FUZZ_CHECK(ranges[i].first <= ranges[i].last);
    // Sorted and merged: a gap of at least one glyph between neighbours.
    if (i > 0) FUZZ_CHECK(std::uint64_t{ranges[i - 1].last} + 1 < ranges[i].first);
  }
  // Arguments without digits or '+' name characters only, which must all be in the map.
  const bool only_chars = std::none_of(args.begin(), args.end(), [](const std::string& a) {
    return a.find_first_of("0123456789+") != std::string::npos;
  });
  if (only_chars && !map.identity) {
    for (const kit::Range& r : ranges) {
      FUZZ_CHECK(kit::to_char(map, r.first) && kit::to_char(map, r.last));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  kit::CharMap map;
  std::string error;
  if (kit::parse_map(input.substr(0, nul), "map.txt", map, error)) {
    check_map(map);
  } else {
    FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
    map = kit::CharMap{};
  }
  if (nul == std::string_view::npos) return 0;

  std::vector<std::string> args;
  std::string_view rest = input.substr(nul + 1);
  while (!rest.empty() && args.size() < 64) {
    const std::size_t eol = rest.find('\n');
    args.emplace_back(rest.substr(0, eol));
    rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
  }
  std::vector<kit::Range> ranges;
  if (kit::parse_ranges(args, map, ranges, error)) {
    check_ranges(ranges, map, args);
  } else {
    FUZZ_CHECK(!error.empty());
  }
  return 0;
}
