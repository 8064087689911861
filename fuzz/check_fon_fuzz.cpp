// glyphkit check on font bytes: every warning stands inside the file, and a font is found clean
// exactly when glyphpeek's listing of it, read by glyphpack's steps and saved, gives its bytes
// back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fonfile/byte_source.h"
#include "fonfile/load.h"
#include "fonfile/save.h"
#include "fuzz/fuzz_support.h"
#include "kit/check/check_fon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const kit::CheckResult r = kit::check_fon(bytes);
  for (const kit::Warning& w : r.warnings) {
    if (w.where > size || w.text.empty()) std::abort();
  }

  fon::MemoryReader reader{bytes};
  fon::ByteSource src = fon::memory_source(reader);
  fon::Font font;
  if (fon::load_font(src, font) != fon::LoadError::none) {
    if (r.warnings.empty()) std::abort();
    return 0;
  }
  fuzz::CappedText listing{{}, std::size_t{4} << 20};
  if (!fuzz::print_listing(font, listing)) return 0;
  fon::Font again;
  const auto* text = reinterpret_cast<const std::uint8_t*>(listing.text.data());
  bool back =
      fuzz::build_from_listing({text, listing.text.size()}, again) == listing::ReadError::none;
  if (back) {
    fon::MemoryWriter writer;
    fon::ByteSink sink = fon::memory_sink(writer);
    back = fon::save_font(sink, again) == fon::SaveError::none &&
           std::span<const std::uint8_t>(writer.bytes).size() == size &&
           std::equal(writer.bytes.begin(), writer.bytes.end(), data);
  }
  if (back != r.warnings.empty()) std::abort();
  return 0;
}
