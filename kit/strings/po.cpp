// The .po reader.
#include "kit/strings/po.h"

namespace kit {

namespace {

using Step = PoReader::Step;
using Part = PoReader::Part;

// Records the error and returns false, so a caller can report and leave in one statement. po_put
// and po_end both look at r.error before anything else, so the first error and its place are never
// overwritten.
bool fail(PoReader& r, PoError e, const TextPlace& at) {
  r.error = e;
  r.error_at = at;
  return false;
}

// Does nothing when no string is open, so callers may use it wherever a string could end and the
// sink still gets one end for each begin.
void close_string(PoReader& r, const PoSink& sink) {
  if (r.open) {
    r.open = false;
    sink.end(sink.ctx);
  }
}

// Text of a msgid only sets the flag that tells a real entry from the header. Text of msgctxt,
// msgid_plural or the header's msgstr finds nothing open and is dropped.
void put_text(PoReader& r, char32_t c, const TextPlace& at, const PoSink& sink) {
  if (r.part == Part::msgid) r.msgid_has_text = true;
  if (r.open) sink.put(sink.ctx, c, at);
}

bool is_blank(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\r';
}

bool is_keyword_char(char32_t c) {
  return (c >= U'a' && c <= U'z') || c == U'_' || c == U'[' || c == U']' ||
         (c >= U'0' && c <= U'9');
}

// msgstr[N]: the plural forms of one translation, each a string of its own.
bool is_msgstr(const std::string& k) {
  if (k == "msgstr") return true;
  // Nine characters is the shortest form, "msgstr[0]", so an empty "msgstr[]" is refused here
  // before the loop looks at the digits.
  if (k.size() < 9 || k.compare(0, 7, "msgstr[") != 0 || k.back() != ']') return false;
  for (std::size_t i = 7; i + 1 < k.size(); ++i) {
    if (k[i] < '0' || k[i] > '9') return false;
  }
  return true;
}

// A keyword ends whatever string came before it, so the close comes first, even when the keyword
// then proves unknown.
bool start_part(PoReader& r, std::uint64_t line, const PoSink& sink) {
  close_string(r, sink);
  const std::string& k = r.keyword;
  if (k == "msgid") {
    r.part = Part::msgid;
    r.msgid_has_text = false;
  } else if (is_msgstr(k)) {
    r.part = Part::msgstr;
    // Still false after msgid "", so the header's msgstr is read for its syntax but never begun.
    // Only the next msgid resets the flag, so msgid_plural leaves it alone and every msgstr[N] of
    // an entry is handed on.
    if (r.msgid_has_text) {
      r.open = true;
      sink.begin(sink.ctx, line);
    }
  } else if (k == "msgctxt" || k == "msgid_plural") {
    r.part = Part::other;
  } else {
    return false;
  }
  return true;
}

int digit_value(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  return -1;
}

}  // namespace

bool po_put(PoReader& r, char32_t c, const TextPlace& at, const PoSink& sink) {
  if (r.error != PoError::none) return false;
  // A numeric escape ends at the first character that is not one of its digits, which is then
  // read as usual.
  if (r.step == Step::number_escape) {
    const int d = digit_value(c);
    // Octal takes at most three digits, while hexadecimal goes on as long as digits come. For \101
    // the value runs 1, then 1*8+0 = 8, then 8*8+1 = 65, which is 'A'. The limit of 0x80 below
    // stops the value long before it could overflow.
    const bool more =
        d >= 0 && static_cast<std::uint32_t>(d) < r.base && (r.base == 16 || r.digits < 3);
    if (more) {
      r.value = r.value * r.base + static_cast<std::uint32_t>(d);
      ++r.digits;
      // Only ASCII: a byte past it would be half a UTF-8 character.
      if (r.value >= 0x80) return fail(r, PoError::bad_escape, r.escape_at);
      return true;
    }
    // Only \x can get here with no digits, as an octal escape starts with its first one counted.
    if (r.digits == 0) return fail(r, PoError::bad_escape, r.escape_at);
    put_text(r, r.value, r.escape_at, sink);
    // Back in the string before the switch, so that c, which ended the escape, is handled there:
    // it may be the closing quote, a backslash or plain text.
    r.step = Step::string;
  }
  switch (r.step) {
    case Step::line_start:
      if (is_blank(c)) return true;
      if (c == U'\n') {
        // A blank line or a comment ends the translation; only quoted lines directly below one
        // another continue it.
        close_string(r, sink);
        return true;
      }
      if (c == U'#') {
        close_string(r, sink);
        r.step = Step::comment;
        return true;
      }
      if (c == U'"') {
        // A quoted line continues the part begun by the last keyword, so one before any keyword
        // belongs to nothing.
        if (r.part == Part::none) return fail(r, PoError::bad_line, at);
        r.step = Step::string;
        return true;
      }
      if (c >= U'a' && c <= U'z') {
        r.keyword.assign(1, static_cast<char>(c));
        r.step = Step::keyword;
        return true;
      }
      return fail(r, PoError::bad_line, at);
    case Step::comment:
      if (c == U'\n') r.step = Step::line_start;
      return true;
    case Step::keyword:
      // The cap keeps a long run of letters from growing the buffer: a 33rd character falls
      // through and is reported as a bad keyword.
      if (is_keyword_char(c) && r.keyword.size() < 32) {
        r.keyword.push_back(static_cast<char>(c));
        return true;
      }
      if (!is_blank(c) && c != U'"') return fail(r, PoError::bad_keyword, at);
      if (!start_part(r, at.line, sink)) {
        // c is the character just after the keyword, so going back by its length gives its start:
        // for six letters in columns 1 to 6, c is in column 7 and 7 - 6 = 1.
        return fail(r, PoError::bad_keyword, {at.line, at.column - r.keyword.size()});
      }
      // A quote may follow the keyword with no blank between; it has then been consumed already
      // and the string's text comes next.
      r.step = c == U'"' ? Step::string : Step::before_string;
      return true;
    case Step::before_string:
      if (is_blank(c)) return true;
      if (c == U'"') {
        r.step = Step::string;
        return true;
      }
      return fail(r, c == U'\n' ? PoError::unterminated : PoError::bad_line, at);
    case Step::string:
      if (c == U'"') {
        r.step = Step::after_string;
      } else if (c == U'\\') {
        r.escape_at = at;
        r.step = Step::escape;
      } else if (c == U'\n') {
        return fail(r, PoError::unterminated, at);
      } else {
        put_text(r, c, at, sink);
      }
      return true;
    case Step::escape: {
      char32_t out = 0;
      switch (c) {
        case U'n':
          out = U'\n';
          break;
        case U't':
          out = U'\t';
          break;
        case U'r':
          out = U'\r';
          break;
        case U'a':
          out = 0x07;
          break;
        case U'b':
          out = 0x08;
          break;
        case U'f':
          out = 0x0C;
          break;
        case U'v':
          out = 0x0B;
          break;
        case U'"':
        case U'\\':
        case U'\'':
        case U'?':
          out = c;
          break;
        case U'x':
          r.base = 16, r.digits = 0, r.value = 0;
          r.step = Step::number_escape;
          return true;
        default:
          if (c >= U'0' && c <= U'7') {
            // Unlike the x of \x, this character is itself a digit, so it is counted and its value
            // kept.
            r.base = 8, r.digits = 1, r.value = c - U'0';
            r.step = Step::number_escape;
            return true;
          }
          return fail(r, PoError::bad_escape, r.escape_at);
      }
      put_text(r, out, r.escape_at, sink);
      r.step = Step::string;
      return true;
    }
    case Step::after_string:
      if (is_blank(c)) return true;
      if (c == U'\n') {
        // The string stays open across the line end, because the next line may continue it with
        // another quoted piece.
        r.step = Step::line_start;
        return true;
      }
      return fail(r, PoError::bad_line, at);
    // Handled before the switch, which has either returned or moved on to Step::string.
    case Step::number_escape:
      break;
  }
  return true;
}

bool po_end(PoReader& r, const TextPlace& at, const PoSink& sink) {
  if (r.error != PoError::none) return false;
  switch (r.step) {
    case Step::string:
    case Step::escape:
    case Step::number_escape:
    case Step::before_string:
    case Step::keyword:
      // Nothing stands at the end of the file, so the error is placed one column past the last
      // character.
      return fail(r, PoError::unterminated, {at.line, at.column + 1});
    default:
      // The last line needs no line feed: a translation still open is ended here, so the sink gets
      // its end.
      close_string(r, sink);
      return true;
  }
}

}  // namespace kit
