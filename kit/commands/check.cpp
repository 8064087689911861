// glyphkit check FILE: reads the file whole, checks it as a listing or as a font, prints a line
// for each warning and the count.
#include "kit/check/check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "fonfile/fon.h"
#include "kit/check/check_fon.h"
#include "kit/check/check_listing.h"
#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/files/inputs.h"
#include "kit/text/charmap.h"
#include "platform/mapped_file.h"

namespace kit {

namespace {

bool ends_with_ci(std::string_view s, std::string_view lower_suffix) {
  if (s.size() < lower_suffix.size()) return false;
  s = s.substr(s.size() - lower_suffix.size());
  return std::equal(s.begin(), s.end(), lower_suffix.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

// A .fon file is a font and a .txt file a listing; anything else is a listing when its start
// reads as text.
bool is_font(std::string_view path, std::span<const std::uint8_t> bytes) {
  if (ends_with_ci(path, ".fon")) return true;
  if (ends_with_ci(path, ".txt")) return false;
  const std::size_t n = std::min<std::size_t>(bytes.size(), 4096);
  const std::string_view head(reinterpret_cast<const char*>(bytes.data()), n);
  if (head.find("Number of glyphs") != std::string_view::npos) return false;
  if (n >= 2 &&
      ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    return false;
  }
  return n >= fon::kHeaderSize && head.find('\0') != std::string_view::npos;
}

}  // namespace

int run_check(const Options& options) {
  std::string error;
  const std::string& path = options.positional[0];
  CharMap map;
  if (!load_map(option_value(options, "map").value_or("unicode"), map, error)) return fail(error);

  platform::WholeFile whole;
  switch (read_whole_file(path, whole)) {
    case WholeError::none:
      break;
    case WholeError::cannot_open:
      return fail(kCannotOpen, path);
    case WholeError::cannot_read:
    case WholeError::too_large:
      return fail(kCheckCannotRead, path);
  }
  const std::span<const std::uint8_t> bytes = whole.bytes;
  const bool font = is_font(path, bytes);
  // A mapped listing as glyphpeek wrote it is proved clean letting go of its pages behind the
  // reading, so the memory the check takes is about the font's, whatever the listing's length;
  // the whole text is held only when that proof fails, to say what is wrong.
  if (!font && whole.map) {
    const MappedListing mapped{bytes, &whole.map, [](void* ctx, std::size_t offset, std::size_t n) {
                                 platform::release(*static_cast<platform::MappedFile*>(ctx), offset,
                                                   n);
                               }};
    if (listing_proved_clean(mapped)) {
      print(format_count(path, 0));
      return 0;
    }
  }
  const CheckResult result = font ? check_fon(bytes) : check_listing(bytes);
  std::string text;
  for (const Warning& w : result.warnings) {
    text.append(format_warning(path, font, w, &map));
    if (text.size() > (1u << 16)) {
      print(text);
      text.clear();
    }
  }
  text.append(format_count(path, result.warnings.size()));
  print(text);
  return result.warnings.empty() ? 0 : 1;
}

}  // namespace kit
