// Writing JSON strings, and a strict reader for the one object the API takes.
#include "kit/edit/json.h"

namespace kit::edit {

// Turns text into JSON strings and reads a glyph's JSON body without building a tree. The reading
// side is a cursor over the text: parse_glyph_body asks it for one token after another, keeps
// index, width and rows, and has it step over any other member. A failed step ends the parse with
// false, with no recovery or message. The rows it returns are views, so the text must outlive the
// GlyphBody.
void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char ch : s) {
    // The cast matters where char is signed: a byte of a UTF-8 sequence would be negative, fall
    // below 0x20 and be escaped. As it is, bytes from 0x80 up are copied unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c < 0x20) {
      out.append("\\u00");
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
}

namespace {

// A cursor over text; pos never passes text.size(). The methods skip white space first and return
// false on a mismatch. After a failure pos may stand anywhere inside the token, so callers give up
// instead of trying another reading.
struct Reader {
  std::string_view text;
  std::size_t pos = 0;

  void skip_space() {
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) {
      ++pos;
    }
  }
  bool take(char c) {
    skip_space();
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool peek(char c) {
    skip_space();
    return pos < text.size() && text[pos] == c;
  }

  // A string; escapes are checked and passed over, and raw says whether there were none, so the
  // text between the quotes is the string itself.
  bool string(std::string_view& out, bool& raw) {
    if (!take('"')) return false;
    const std::size_t start = pos;
    raw = true;
    while (pos < text.size()) {
      const auto c = static_cast<unsigned char>(text[pos]);
      if (c == '"') {
        // The view still holds any escapes undecoded, which is why callers that need the real text
        // also test raw.
        out = text.substr(start, pos - start);
        ++pos;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        raw = false;
        // Stepping onto the escaped character here keeps the \" pair from being taken for the
        // closing quote.
        if (++pos >= text.size()) return false;
        const char e = text[pos];
        if (e == 'u') {
          for (int k = 0; k < 4; ++k) {
            if (++pos >= text.size()) return false;
            const char h = text[pos];
            const bool hex =
                (h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F');
            if (!hex) return false;
          }
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
          return false;
        }
      }
      ++pos;
    }
    return false;
  }

  // A whole number of at most 12 digits; fractions and exponents are not glyph numbers.
  bool integer(std::int64_t& out) {
    skip_space();
    bool negative = false;
    if (pos < text.size() && text[pos] == '-') {
      negative = true;
      ++pos;
    }
    std::int64_t v = 0;
    std::size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // The limit keeps v far inside 64 bits: the largest value is 999999999999, so the
      // multiplication below cannot overflow.
      if (++digits > 12) return false;
      v = v * 10 + (text[pos] - '0');
      ++pos;
    }
    if (digits == 0) return false;
    if (pos < text.size() && (text[pos] == '.' || text[pos] == 'e' || text[pos] == 'E')) {
      return false;
    }
    out = negative ? -v : v;
    return true;
  }

  bool literal(std::string_view word) {
    skip_space();
    // Text after the word is not looked at here: "truex" passes, but the caller then finds x where
    // it wants a comma or a closing bracket, and fails.
    if (text.substr(pos, word.size()) != word) return false;
    pos += word.size();
    return true;
  }

  // Any value, passed over; depth bounds the nesting.
  bool skip_value(int depth) {
    // The outermost value has depth 0, so depths 0 to 16 are read and a value inside the
    // seventeenth bracket is refused. This also bounds the recursion on the stack.
    if (depth > 16) return false;
    skip_space();
    if (pos >= text.size()) return false;
    const char c = text[pos];
    std::string_view s;
    bool raw = false;
    std::int64_t n = 0;
    if (c == '"') return string(s, raw);
    if (c == 't') return literal("true");
    if (c == 'f') return literal("false");
    if (c == 'n') return literal("null");
    if (c == '[') {
      ++pos;
      // The empty array is settled before the loop, so a bracket after a comma is an error: in
      // [1,] the second skip_value finds no digits and fails.
      if (take(']')) return true;
      do {
        if (!skip_value(depth + 1)) return false;
      } while (take(','));
      return take(']');
    }
    if (c == '{') {
      ++pos;
      if (take('}')) return true;
      do {
        if (!string(s, raw) || !take(':') || !skip_value(depth + 1)) return false;
      } while (take(','));
      return take('}');
    }
    return integer(n);
  }
};

}  // namespace

bool parse_glyph_body(std::string_view text, GlyphBody& out) {
  Reader r{text};
  // Clears what the caller had in out. When the result is false, out may hold the members read so
  // far.
  out = {};
  if (!r.take('{')) return false;
  if (!r.take('}')) {
    do {
      std::string_view key;
      bool raw = false;
      // A key with an escape fails the whole body, even when it would name a member to pass over.
      if (!r.string(key, raw) || !raw || !r.take(':')) return false;
      if (key == "index" || key == "width") {
        std::int64_t v = 0;
        if (!r.integer(v)) return false;
        (key == "index" ? out.index : out.width) = v;
      } else if (key == "rows") {
        // A repeated "rows" replaces the earlier list, as a repeated index or width replaces its
        // number.
        out.rows.clear();
        out.has_rows = true;
        if (!r.take('[')) return false;
        if (!r.take(']')) {
          do {
            std::string_view row;
            // A row is '#' and '.', which never need an escape.
            if (!r.string(row, raw) || !raw) return false;
            out.rows.push_back(row);
          } while (r.take(','));
          if (!r.take(']')) return false;
        }
      } else if (!r.skip_value(0)) {
        return false;
      }
    } while (r.take(','));
    if (!r.take('}')) return false;
  }
  // White space may follow the closing brace; anything else makes the body invalid.
  r.skip_space();
  return r.pos == text.size();
}

}  // namespace kit::edit
