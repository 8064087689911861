#include "fuzz/fuzz_support.h"

#include "editor/text_input.h"
#include "listing/listing.h"
#include "listing/text_sink.h"
#include "listing/writer.h"

namespace fuzz {

namespace {

bool append_capped(void* ctx, const char* data, std::size_t n) {
  auto& out = *static_cast<CappedText*>(ctx);
  if (n > out.cap - out.text.size()) return false;
  out.text.append(data, n);
  return true;
}

}  // namespace

bool print_listing(const fon::Font& font, CappedText& out) {
  static char storage[64 * 1024];
  listing::TextSink sink{storage, 0, true, &out, append_capped};
  listing::sink_put(sink, listing::kViewerBanner);
  listing::write_listing(font, sink);
  return listing::sink_flush(sink);
}

editor::EditorError build_from_listing(std::span<const std::uint8_t> bytes, fon::Font& font) {
  using editor::EditorError;
  fon::MemoryReader reader{bytes};
  editor::TextInput in;
  if (!editor::open_text_input(in, fon::memory_source(reader))) {
    return EditorError::cannot_open_listing;
  }
  std::int32_t* const values[] = {&font.header.count, &font.header.height, &font.header.spacing};
  for (std::size_t i = 0; i < std::size(editor::kHeaderKeys); ++i) {
    const editor::HeaderKey& key = editor::kHeaderKeys[i];
    if (EditorError e = editor::read_header_value(in, key, *values[i]); e != EditorError::none) {
      return e;
    }
    if (EditorError e = editor::check_header_value(key, *values[i]); e != EditorError::none) {
      return e;
    }
  }
  if (EditorError e = editor::read_glyphs(in, font); e != EditorError::none) return e;
  return editor::finish_block(font);
}

bool offsets_chained(const fon::Font& font) {
  const std::span<const fon::GlyphInfo> glyphs = font.glyphs.span();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const std::int64_t want = i == 0 ? 0 : fon::chained_offset(glyphs[i - 1], font.header.height);
    if (glyphs[i].offset != want) return false;
  }
  return true;
}

}  // namespace fuzz
