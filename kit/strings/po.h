// The translated strings of a gettext .po file, read a character at a time as the text streams
// in: each msgstr (and msgstr[N]) with its continuation lines, escapes undone. The header entry
// (msgid "") is not a string of the game and is skipped.
#pragma once

#include <cstdint>
#include <string>

#include "kit/strings/utf8_stream.h"

namespace kit {

// Where the strings go: begin at the msgstr's line, each character with its place in the file,
// end after its last continuation line.
struct PoSink {
  void* ctx = nullptr;
  void (*begin)(void* ctx, std::uint64_t line) = nullptr;
  void (*put)(void* ctx, char32_t c, const TextPlace& at) = nullptr;
  void (*end)(void* ctx) = nullptr;
};

enum class PoError : std::uint8_t { none, bad_line, bad_keyword, bad_escape, unterminated };

struct PoReader {
  enum class Step : std::uint8_t {
    line_start,
    comment,
    keyword,
    before_string,
    string,
    escape,
    number_escape,
    after_string,
  };
  Step step = Step::line_start;
  std::string keyword;
  // What the strings now read belong to.
  enum class Part : std::uint8_t { none, msgid, msgstr, other } part = Part::none;
  bool msgid_has_text = false;
  bool open = false;  // a msgstr handed to the sink and not yet ended
  // A numeric escape: its base, digits so far and value.
  std::uint32_t base = 8;
  int digits = 0;
  std::uint32_t value = 0;
  TextPlace escape_at;
  PoError error = PoError::none;
  TextPlace error_at;
};

// Reads the next character of the file; false once the file is malformed (error, error_at).
bool po_put(PoReader& r, char32_t c, const TextPlace& at, const PoSink& sink);
// The end of the file; false when it ends inside a string.
bool po_end(PoReader& r, const TextPlace& at, const PoSink& sink);

}  // namespace kit
