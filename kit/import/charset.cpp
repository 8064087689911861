// Charset names, compared as fonts write them: the registry's "ISO" in any case, the rest exact.
#include "kit/import/charset.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace kit {
namespace {

// The sizes are compared first because this form of std::equal reads as many characters of b as a
// has. The casts are needed since tolower is undefined for negative char values.
bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool charset_is_unicode(std::string_view registry, std::string_view encoding) {
  if (registry.empty() || encoding.empty()) return true;
  if (registry.size() < 3 || !same_text(registry.substr(0, 3), "iso")) return false;
  // "ISO8859" leaves "8859", which passes with encoding "1" but not "2"; "10646" passes with any
  // encoding.
  const std::string_view rest = registry.substr(3);
  return rest == "10646" || (rest == "8859" && encoding == "1") ||
         (rest == "646.1991" && encoding == "IRV");
}

std::uint32_t charset_codepage(std::string_view registry, std::string_view encoding) {
  if (!same_text(registry, "microsoft") && !same_text(registry, "ibm")) return 0;
  // Both registries share this list: "CP1251" gives 1251, "CP1255" falls through to 0.
  for (const std::uint32_t cp : {1250u, 1251u, 1252u, 1253u, 1254u, 437u, 866u}) {
    if (same_text(encoding, "cp" + std::to_string(cp))) return cp;
  }
  return 0;
}

}  // namespace kit
