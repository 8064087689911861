// What is wrong with a text or a strings file, after "FILE:LINE:COL: ".
#pragma once

#include <string_view>

#include "kit/strings/po.h"

namespace kit {

inline constexpr std::string_view kNotUtf8 = "not UTF-8";
// The %s takes the expression that was refused.
inline constexpr std::string_view kBadExclude = "--exclude takes a regular expression: %s";

// Hands back views of string literals, so the result stays valid for good. The switch has no
// default, so a compiler that warns about unhandled enumerators points here when PoError gains a
// value.
inline std::string_view po_message(PoError e) {
  switch (e) {
    case PoError::none:
      return "";
    case PoError::bad_line:
      return "expected a keyword, a string in quotes or a comment";
    case PoError::bad_keyword:
      return "not a .po keyword (msgctxt, msgid, msgid_plural, msgstr, msgstr[N])";
    case PoError::bad_escape:
      return "not an escape of a .po string";
    case PoError::unterminated:
      return "the string has no closing quote";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

}  // namespace kit
