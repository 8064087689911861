// Character maps: the built-in one, a code page's from its table, a map file's from its text.
#include "kit/text/charmap.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "common/message.h"
#include "kit/text/messages.h"
#include "kit/text/utf8.h"
#include "listing/text_encoding.h"

namespace kit {

namespace {

// The code pages offered by number; others the system may know are refused, so a map means the
// same on every system.
constexpr std::uint32_t kCodePages[] = {1250, 1251, 1252, 1253, 1254, 437, 866};

// A carriage return counts as blank, so the lines of a CR LF file, split at the line feed, lose it
// when trimmed.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// A whole number in decimal or 0x hexadecimal, within 32 bits.
bool parse_index(std::string_view s, std::uint32_t& out) {
  int base = 10;
  // A bare "0x" is too short for the prefix to be taken off; it is then read as decimal, stops at
  // the x and is refused.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  if (s.empty() || !std::isxdigit(static_cast<unsigned char>(s[0]))) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
  // The whole text must be used up: "12a" in decimal stops at the a and is refused, as is a number
  // too large for 32 bits.
  return ec == std::errc() && end == s.data() + s.size();
}

// U+XXXX, 4 to 6 hex digits.
bool parse_code_point(std::string_view s, char32_t& out) {
  // The lengths include the "U+", so 6 to 8 characters leave 4 to 6 digits, which cannot overflow
  // v.
  if (s.size() < 6 || s.size() > 8 || (s[0] != 'U' && s[0] != 'u') || s[1] != '+') return false;
  std::uint32_t v = 0;
  s.remove_prefix(2);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  if (ec != std::errc() || end != s.data() + s.size() || !is_scalar(v)) return false;
  out = v;
  return true;
}

// What was found, cut short so that one error stays one line of sensible length.
std::string found(std::string_view s) {
  // Counted in bytes, without the quotes and dots added around them.
  constexpr std::size_t kLongest = 40;
  if (s.size() <= kLongest) return "'" + std::string(s) + "'";
  return "'" + std::string(s.substr(0, kLongest)) + "...'";
}

std::string line_error(std::string_view name, std::size_t line, std::string_view what) {
  std::string e(name);
  e.append(":").append(std::to_string(line)).append(": ").append(what);
  return e;
}

// Both lists must be sorted, because to_char and to_index search them by halves. Pairs sort by
// character and then by index, so where indices 65 and 200 both hold U+0041, to_index finds 65.
// Call this after the last change to by_index.
void finish_map(CharMap& map) {
  std::sort(map.by_index.begin(), map.by_index.end());
  map.by_char.clear();
  for (const auto& [index, c] : map.by_index) map.by_char.emplace_back(c, index);
  std::sort(map.by_char.begin(), map.by_char.end());
}

}  // namespace

// Each line holds an index, a blank and a code point, with # starting a comment. On failure error
// is set and out is left as it was.
bool parse_map(std::string_view bytes, std::string_view name, CharMap& out, std::string& error) {
  // Saved by Notepad, a map starts with a byte-order mark, or is UTF-16.
  std::string decoded;
  std::string_view text;
  if (!listing::utf8_text(bytes, decoded, text)) {
    error = std::string(name) + ": cannot be read";
    return false;
  }
  if (listing::utf16_without_bom(
          {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) {
    error = line_error(name, 1, kUtf16NoMark);
    return false;
  }
  // The line is kept so that an index given twice can be reported with both places.
  struct Pair {
    std::uint32_t index;
    char32_t c;
    std::size_t line;
  };
  std::vector<Pair> pairs;
  std::size_t line_no = 0;
  while (!text.empty()) {
    ++line_no;
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // The last line may lack a line feed. Without this case npos + 1 would wrap to 0, nothing
    // would be removed and the loop would never end.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    // With no blank in the line the gap is its end, so the character part is empty and is refused
    // below as a bad character.
    std::size_t gap = 0;
    while (gap < line.size() && !is_blank(line[gap])) ++gap;
    const std::string_view index_text = line.substr(0, gap);
    const std::string_view char_text = trim(line.substr(gap));
    Pair p{0, 0, line_no};
    if (!parse_index(index_text, p.index)) {
      error = line_error(name, line_no, common::fill_message(kMapBadIndex, found(index_text)));
      return false;
    }
    if (!parse_code_point(char_text, p.c)) {
      error = line_error(name, line_no, common::fill_message(kMapBadChar, found(char_text)));
      return false;
    }
    pairs.push_back(p);
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const Pair& a, const Pair& b) { return a.index < b.index; });
  const auto twice = std::adjacent_find(
      pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.index == b.index; });
  if (twice != pairs.end()) {
    const Pair& later = twice[1];
    error = line_error(name, later.line,
                       common::fill_message(kMapTwice, std::to_string(later.index)) + " on line " +
                           std::to_string(twice->line));
    return false;
  }
  out = CharMap{};
  out.identity = false;
  for (const Pair& p : pairs) out.by_index.emplace_back(p.index, p.c);
  finish_map(out);
  return true;
}

// An entry equal to none marks a byte without a character. It is left out, so to_char gives
// nothing for that byte.
void table_map(const std::array<char32_t, 256>& table, char32_t none, CharMap& out) {
  out = CharMap{};
  out.identity = false;
  for (std::uint32_t b = 0; b < 256; ++b) {
    if (table[b] != none) out.by_index.emplace_back(b, table[b]);
  }
  finish_map(out);
}

// Only sorts the text into its kind and opens nothing. "cp1252", "CP1252" and "1252" all give code
// page 1252, while a number not in kCodePages is an error rather than a file name.
bool classify_map(std::string_view spec, MapSpec& out, std::string& error) {
  out = MapSpec{};
  if (spec == "unicode") return true;
  std::string_view number = spec;
  if (number.size() > 2 && (number.substr(0, 2) == "cp" || number.substr(0, 2) == "CP")) {
    number.remove_prefix(2);
  }
  std::uint32_t codepage = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), codepage);
  // Only a text that is a number to its end is a code page: "866.txt" stops at the dot and is
  // taken as a file, and so is a number too large for 32 bits.
  if (ec == std::errc() && end == number.data() + number.size()) {
    if (std::find(std::begin(kCodePages), std::end(kCodePages), codepage) == std::end(kCodePages)) {
      error = common::fill_message(kMapUnknown, spec);
      return false;
    }
    out.kind = MapSpec::code_page;
    out.number = codepage;
    return true;
  }
  out.kind = MapSpec::file;
  return true;
}

std::optional<char32_t> to_char(const CharMap& map, std::uint32_t index) {
  if (map.identity) {
    if (!is_scalar(index)) return std::nullopt;
    return static_cast<char32_t>(index);
  }
  // Paired with character 0, the key sorts no later than any entry of the same index, so the
  // search lands on that entry if there is one.
  const auto it = std::lower_bound(map.by_index.begin(), map.by_index.end(),
                                   std::pair<std::uint32_t, char32_t>{index, 0});
  if (it == map.by_index.end() || it->first != index) return std::nullopt;
  return it->second;
}

std::optional<std::uint32_t> to_index(const CharMap& map, char32_t c) {
  if (map.identity) return is_scalar(c) ? std::optional<std::uint32_t>(c) : std::nullopt;
  // Index 0 in the key makes this the first entry for c, hence the lowest index where several
  // share the character.
  const auto it = std::lower_bound(map.by_char.begin(), map.by_char.end(),
                                   std::pair<char32_t, std::uint32_t>{c, 0});
  if (it == map.by_char.end() || it->first != c) return std::nullopt;
  return it->second;
}

// Gives the indices below count that have a character, in ascending order: by_index is sorted and
// the identity case counts upwards.
std::vector<std::uint32_t> mapped_indices(const CharMap& map, std::uint32_t count) {
  std::vector<std::uint32_t> out;
  // Taken once: a million indices would otherwise be copied as the list grows.
  out.reserve(map.identity ? count : std::min<std::size_t>(count, map.by_index.size()));
  if (map.identity) {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (is_scalar(i)) out.push_back(i);
    }
    return out;
  }
  for (const auto& [index, c] : map.by_index) {
    if (index < count) out.push_back(index);
  }
  return out;
}

std::string char_label(char32_t c) {
  // Control characters, DEL and the range 0x80 to 0x9F would be unseen or disturb the line, so
  // they are shown by number: 0x41 gives 'A' in quotes, 0x0A gives U+000A.
  const bool prints = c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && is_scalar(c);
  if (prints) {
    std::string s = "'";
    append_utf8(s, c);
    return s + "'";
  }
  // Room for "U+", the eight digits a 32-bit value can need and the closing zero.
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
  return hex;
}

// With the identity map, index 65 gives "glyph 65 ('A')"; an index without a character gives the
// number alone.
std::string glyph_label(const CharMap& map, std::uint32_t index) {
  std::string s = "glyph " + std::to_string(index);
  if (const std::optional<char32_t> c = to_char(map, index)) s += " (" + char_label(*c) + ")";
  return s;
}

}  // namespace kit
