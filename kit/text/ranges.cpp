// Parsing glyph ranges.
#include "kit/text/ranges.h"

#include <algorithm>
#include <charconv>

#include "common/message.h"
#include "kit/text/messages.h"
#include "kit/text/utf8.h"

namespace kit {

namespace {

// One end of a range: an index, or a character still to be looked up in the map.
struct End {
  bool is_char = false;
  std::uint32_t value = 0;
};

// A leading digit always means an index, so "5" is glyph 5 and the character '5' has to be given
// as U+0035. Anything else is U+ with hex digits or exactly one UTF-8 character. The character is
// not looked up here; the callers do that with to_index.
bool parse_end(std::string_view s, End& out) {
  if (s.empty()) return false;
  if (s[0] >= '0' && s[0] <= '9') {
    int base = 10;
    // A bare "0x" is too short for this branch and fails as decimal, because parsing stops at the
    // x.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      s.remove_prefix(2);
      base = 16;
    }
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out.value, base);
    out.is_char = false;
    // Reaching the end of the text rejects trailing junk such as "12ab"; ec catches numbers over
    // 32 bits.
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
  }
  out.is_char = true;
  // "U" or "u" alone falls through and is read as that letter.
  if (s.size() > 2 && (s[0] == 'U' || s[0] == 'u') && s[1] == '+') {
    const std::string_view hex = s.substr(2);
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), out.value, 16);
    return ec == std::errc() && end == hex.data() + hex.size() && is_scalar(out.value);
  }
  std::vector<char32_t> chars;
  if (!decode_utf8(s, chars) || chars.size() != 1) return false;
  out.value = chars[0];
  return true;
}

// A '-' first in a token is the character '-' ("-", "---"); a later one joins two ends.
std::size_t find_dash(std::string_view s) {
  return s.find('-', 1);
}

std::string describe(std::string_view token) {
  return "'" + std::string(token) + "'";
}

bool parse_token(std::string_view token, const CharMap& map, std::vector<Range>& out,
                 std::string& error) {
  // Without a dash both ends are the whole token, so a single glyph becomes a range of one.
  std::string_view a = token;
  std::string_view b = token;
  if (const std::size_t dash = find_dash(token); dash != std::string_view::npos) {
    a = token.substr(0, dash);
    b = token.substr(dash + 1);
  }
  End first;
  End last;
  if (!parse_end(a, first) || !parse_end(b, last)) {
    error = common::fill_message(kRangeBad, describe(token));
    return false;
  }
  if (first.is_char != last.is_char) {
    error = common::fill_message(kRangeMixed, describe(token));
    return false;
  }
  // Characters are compared by code point, before any lookup, so their glyph indices may run in
  // any order.
  if (first.value > last.value) {
    error = common::fill_message(kRangeBackwards, describe(token));
    return false;
  }
  if (!first.is_char) {
    out.push_back({first.value, last.value});
    return true;
  }
  // Only the ends must be mapped; characters between them that the map lacks are skipped below.
  for (const End& e : {first, last}) {
    if (!to_index(map, e.value)) {
      error = common::fill_message(kNoGlyphFor, char_label(e.value));
      return false;
    }
  }
  // An identity map has its numbers in no table, so the range carries over whole: A-Z becomes 65
  // to 90.
  if (map.identity) {
    out.push_back({first.value, last.value});
    return true;
  }
  // Paired with index 0, the key sorts no later than any entry for the first character, so the
  // search lands on its lowest index.
  const auto from = std::lower_bound(map.by_char.begin(), map.by_char.end(),
                                     std::pair<char32_t, std::uint32_t>{first.value, 0});
  for (auto it = from; it != map.by_char.end() && it->first <= last.value; ++it) {
    // A character at several indices names its glyph, the lowest.
    if (it != map.by_char.begin() && it[-1].first == it->first) continue;
    // Neighbouring characters may have scattered indices, so each is pushed alone; parse_ranges
    // joins those that touch.
    out.push_back({it->second, it->second});
  }
  return true;
}

}  // namespace

// Collects into a local list, so out is left untouched on failure.
bool parse_ranges(std::span<const std::string> args, const CharMap& map, std::vector<Range>& out,
                  std::string& error) {
  std::vector<Range> ranges;
  for (const std::string& arg : args) {
    std::string_view rest = arg;
    while (true) {
      // A comma alone is the character ','; elsewhere it separates ranges.
      std::size_t comma = rest.size() > 1 ? rest.find(',', 1) : std::string_view::npos;
      const std::string_view token = rest.substr(0, comma);
      // Only an empty argument gets here: the comma search starts at position 1, and a trailing
      // comma is caught below.
      if (token.empty()) {
        error = common::fill_message(kRangeEmpty, describe(arg));
        return false;
      }
      if (!parse_token(token, map, ranges, error)) return false;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
      if (rest.empty()) {
        error = common::fill_message(kRangeEmpty, describe(arg));
        return false;
      }
    }
  }
  if (ranges.empty()) {
    error = kRangeNone;
    return false;
  }
  // Sorted by first, a range can only touch the last one merged, so one pass is enough.
  std::sort(ranges.begin(), ranges.end(),
            [](const Range& x, const Range& y) { return x.first < y.first; });
  out.clear();
  for (const Range& r : ranges) {
    // Adjacent or overlapping ranges merge; last + 1 is taken in 64 bits.
    if (!out.empty() && static_cast<std::uint64_t>(out.back().last) + 1 >= r.first) {
      // The max matters when a range lies inside the previous one: 1-10 then 3-5 must stay 1-10.
      out.back().last = std::max(out.back().last, r.last);
    } else {
      out.push_back(r);
    }
  }
  return true;
}

// The text is not split at '-' or ',', so "A-Z" is refused as more than one character. An index is
// returned without consulting the map.
bool parse_glyph(std::string_view text, const CharMap& map, std::uint32_t& out,
                 std::string& error) {
  End e;
  if (!parse_end(text, e)) {
    error = common::fill_message(kGlyphBad, describe(text));
    return false;
  }
  if (!e.is_char) {
    out = e.value;
    return true;
  }
  const std::optional<std::uint32_t> index = to_index(map, e.value);
  if (!index) {
    error = common::fill_message(kNoGlyphFor, char_label(e.value));
    return false;
  }
  out = *index;
  return true;
}

std::uint64_t range_size(std::span<const Range> ranges) {
  std::uint64_t n = 0;
  // Widened first, since 0 to 4294967295 holds one more than 32 bits can count. Overlapping ranges
  // would be counted twice.
  for (const Range& r : ranges) n += static_cast<std::uint64_t>(r.last) - r.first + 1;
  return n;
}

}  // namespace kit
