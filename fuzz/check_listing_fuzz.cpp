// glyphkit check on listing bytes: the quick proof of a clean listing and the thorough reading
// give the same warnings, a listing the proof made as the reader goes finds clean has none,
// every warning stands at a line of the input, and a listing found clean packs, to a font whose
// own listing is clean too and is proved so as the reader goes; a partial listing found clean is
// one that glyphkit patch reads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "kit/check/check_listing.h"
#include "kit/partial/partial.h"

namespace {

bool same_warnings(const kit::CheckResult& a, const kit::CheckResult& b) {
  return std::equal(a.warnings.begin(), a.warnings.end(), b.warnings.begin(), b.warnings.end(),
                    [](const kit::Warning& x, const kit::Warning& y) {
                      return x.where == y.where && x.glyph == y.glyph && x.text == y.text;
                    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const kit::CheckResult quick = kit::check_listing(bytes);
  const kit::CheckResult thorough = kit::check_listing(bytes, true);
  if (!same_warnings(quick, thorough)) std::abort();
  if (kit::listing_proved_clean({bytes}) && !thorough.warnings.empty()) std::abort();
  const auto lines = static_cast<std::uint64_t>(std::count(data, data + size, '\n')) + 1;
  for (const kit::Warning& w : thorough.warnings) {
    if (w.where < 1 || w.where > lines || w.text.empty()) std::abort();
  }
  if (!thorough.warnings.empty()) return 0;

  // A partial listing (its first line opens so, in any case) found clean is one glyphkit patch
  // reads.
  const std::string_view text_in(reinterpret_cast<const char*>(data), size);
  const std::size_t first = text_in.find_first_not_of(" \t\r\n\x1A");
  std::string opening(text_in.substr(std::min(first, size), 15));
  for (char& c : opening) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  if (opening == "partial listing") {
    kit::Partial part;
    kit::PartialFailure failure;
    if (kit::read_partial({reinterpret_cast<const char*>(data), size}, part, failure) !=
        kit::PartialError::none) {
      std::abort();
    }
    return 0;
  }

  fon::Font font;
  if (fuzz::build_from_listing(bytes, font) != listing::ReadError::none) std::abort();
  fuzz::CappedText listing{{}, std::size_t{4} << 20};
  if (!fuzz::print_listing(font, listing)) return 0;
  const auto* text = reinterpret_cast<const std::uint8_t*>(listing.text.data());
  if (!kit::check_listing({text, listing.text.size()}).warnings.empty()) std::abort();
  if (!kit::listing_proved_clean({{text, listing.text.size()}})) std::abort();
  return 0;
}
