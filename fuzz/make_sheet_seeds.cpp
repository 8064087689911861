// Writes the seed corpus of the from-png target: sheets of the example font and of fonts the
// round-trip generator makes, drawn by glyphkit's own sheet code with the options the tests use.
//   make_sheet_seeds EXAMPLES_DIR OUT_DIR  ->  OUT_DIR/from_png/...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fonfile/load.h"
#include "kit/sheet/sheet_png.h"
#include "testing/fon_bytes.h"

namespace {

namespace fs = std::filesystem;

// Loads the font from its bytes, derives the sheet's parameters and then its layout, and draws the
// PNG into memory. The file is opened only after all of that has worked, so a font or layout that
// is refused returns false and leaves no file behind.
bool write_sheet(const fs::path& path, const std::vector<std::uint8_t>& fon,
                 const kit::SheetOptions& options) {
  fon::MemoryReader reader{fon};
  fon::ByteSource src = fon::memory_source(reader);
  fon::Font font;
  kit::SheetParams params;
  kit::SheetLayout layout;
  if (fon::load_font(src, font) != fon::LoadError::none ||
      kit::sheet_params(font, options, params) != kit::LayoutError::none ||
      kit::build_layout(params, layout) != kit::LayoutError::none) {
    return false;
  }
  fon::MemoryWriter png;
  fon::ByteSink sink = fon::memory_sink(png);
  std::string error;
  // One character for each glyph, all of them 'A', so no character map is needed.
  const std::vector<char32_t> chars(static_cast<std::size_t>(font.header.count), U'A');
  if (!kit::write_sheet_png(sink, font, layout, chars, error)) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.bytes.data()),
            static_cast<std::streamsize>(png.bytes.size()));
  return static_cast<bool>(out);
}

kit::SheetOptions options(std::uint32_t columns, std::uint32_t scale = 1,
                          std::uint32_t cell_width = 0, bool fold = true, bool labels = false) {
  kit::SheetOptions o;
  o.columns = columns;
  o.scale = scale;
  o.cell_width = cell_width;
  o.fold = fold;
  o.char_labels = labels;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_sheet_seeds EXAMPLES_DIR OUT_DIR\n");
    return 1;
  }
  const fs::path dir = fs::path(argv[2]) / "from_png";
  // Throws if the directory cannot be made. Sheets from an earlier run stay until one of the same
  // name overwrites them.
  fs::create_directories(dir);
  std::ifstream in(fs::path(argv[1]) / "vesper8.fon", std::ios::binary);
  // A font file that cannot be opened gives an empty vector here, not an error, so the failure
  // shows only once write_sheet tries to load it.
  const std::vector<std::uint8_t> example(std::istreambuf_iterator<char>(in), {});
  bool ok = write_sheet(dir / "example.png", example, options(16)) &&
            write_sheet(dir / "example_scale2_labels.png", example, options(8, 2, 0, true, true)) &&
            write_sheet(dir / "example_wide_cells.png", example, options(16, 1, 12, false));
  // The fixed seed gives the same number sequence on every run. The four fonts share this
  // generator, so each depends on the draws made for those before it.
  std::mt19937 rng(20261222);
  for (int n = 0; n < 4 && ok; ++n) {
    // Columns grow with n: 5, 9, 13 and 17. The first failure ends the loop.
    ok = write_sheet(dir / ("generated_" + std::to_string(n) + ".png"),
                     testing_support::random_font(rng),
                     options(5u + 4u * static_cast<std::uint32_t>(n)));
  }
  if (!ok) std::fprintf(stderr, "make_sheet_seeds: a seed could not be written\n");
  return ok ? 0 : 1;
}
