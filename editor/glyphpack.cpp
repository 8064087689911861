// glyphpack: reads a glyph listing and writes the FON file it describes.
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "editor/build.h"
#include "editor/fon_output.h"
#include "editor/messages.h"
#include "platform/console.h"
#include "platform/files.h"

namespace {

void print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void print_line(std::string_view format, std::string_view arg) {
  const std::size_t at = format.find('%');
  print(format.substr(0, at));
  if (at != std::string_view::npos) {
    print(arg);
    print(format.substr(at + 2));
  }
  print("\n");
}

int fail(editor::EditorError e, std::string_view path = {}) {
  print_line(editor::message(e), path);
  return -1;
}

bool write_header(std::FILE* f, const fon::FonHeader& header) {
  std::array<std::uint8_t, fon::kHeaderSize> bytes;
  // The reference words carry nothing in a file.
  fon::encode_header({header.count, header.height, header.spacing, 0, 0}, bytes);
  return platform::write_all(f, bytes.data(), bytes.size());
}

bool write_table(std::FILE* f, std::span<const fon::GlyphInfo> glyphs) {
  std::array<std::uint8_t, 64 * 1024> bytes;
  constexpr std::size_t kPerChunk = bytes.size() / fon::kGlyphInfoSize;
  while (!glyphs.empty()) {
    const std::size_t n = std::min(glyphs.size(), kPerChunk);
    fon::encode_glyphs(glyphs.first(n), bytes.data());
    if (!platform::write_all(f, bytes.data(), n * fon::kGlyphInfoSize)) return false;
    glyphs = glyphs.subspan(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using editor::EditorError;
  const platform::Args args = platform::command_line(argc, argv);
  print(editor::kBanner);
  if (args.size() < 3) {
    print_line(editor::kUsage, args.empty() ? "glyphpack" : args[0]);
    return 1;
  }
  const std::string& listing_path = args[1];
  const std::string& fon_path = args[2];

  platform::File listing_file = platform::open_for_reading(listing_path);
  editor::TextInput in;
  if (!listing_file || !editor::open_text_input(in, platform::file_source(listing_file.f))) {
    return fail(EditorError::cannot_open_listing, listing_path);
  }

  fon::Font font;
  std::int32_t* const values[] = {&font.header.count, &font.header.height, &font.header.spacing};
  for (std::size_t i = 0; i < std::size(editor::kHeaderKeys); ++i) {
    const editor::HeaderKey& key = editor::kHeaderKeys[i];
    if (EditorError e = editor::read_header_value(in, key, *values[i]); e != EditorError::none) {
      return fail(e);
    }
    std::printf("%.*s %d\n", static_cast<int>(key.key.size()), key.key.data(), *values[i]);
    if (EditorError e = editor::check_header_value(key, *values[i]); e != EditorError::none) {
      return fail(e);
    }
  }

  editor::FonOutput out;
  if (!editor::open_fon_output(fon_path, out))
    return fail(EditorError::cannot_create_fon, fon_path);
  if (!write_header(out.file.f, font.header)) return fail(EditorError::header_write);

  if (EditorError e = editor::read_glyphs(in, font); e != EditorError::none) return fail(e);
  const std::int64_t size = fon::block_size(font.glyphs.span(), font.header.height);
  print_line(editor::kBlockSizeLine, std::to_string(size));
  if (EditorError e = editor::finish_block(font); e != EditorError::none) return fail(e);
  // The listing is closed first: a file still open cannot be replaced on every system, and the
  // listing may be the very file being replaced.
  listing_file.close();

  if (!write_table(out.file.f, font.glyphs.span())) return fail(EditorError::table_write);
  if (!platform::write_all(out.file.f, font.block.data(), font.block.size()) ||
      !editor::commit_fon_output(out)) {
    return fail(EditorError::block_write);
  }
  return 0;
}
