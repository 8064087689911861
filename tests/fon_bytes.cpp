#include "tests/fon_bytes.h"

#include "fonfile/fon.h"

namespace testing_support {

Bytes fon_bytes(std::int32_t count, std::int32_t height, std::int32_t spacing,
                const std::vector<Glyph>& glyphs, const Bytes& block) {
  Bytes out(fon::kHeaderSize + glyphs.size() * fon::kGlyphInfoSize);
  fon::store_le32(&out[0], count);
  fon::store_le32(&out[4], height);
  fon::store_le32(&out[8], spacing);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    fon::store_le32(&out[20 + 8 * i], glyphs[i].width);
    fon::store_le32(&out[24 + 8 * i], glyphs[i].offset);
  }
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

std::string to_string(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}
Bytes to_bytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

}  // namespace testing_support
