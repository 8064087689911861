// glyphpack: reads a glyph listing and writes the FON file it describes.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "editor/messages.h"
#include "fonfile/save.h"
#include "listing/reader.h"
#include "listing/text_input.h"
#include "listing/writer.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/mapped_file.h"
#include "platform/replace_file.h"

namespace {

// Standard output is informational: the font is written or refused on its own merits, and a
// message that cannot be written there is given on standard error instead.
bool g_out_ok = true;

void print(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) g_out_ok = false;
}

void print_error(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

// Ends the run with `line`, the last line printed (empty after a success).
int finish(int status, std::string_view line = {}) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) g_out_ok = false;
  if (!g_out_ok) print_error(line.empty() ? editor::kCannotWrite : line);
  return status;
}

int print_line_and_finish(int status, std::string_view message, std::string_view arg = {}) {
  const std::string line = platform::fill_message(message, arg);
  print(line);
  print("\n");
  return finish(status, line);
}

template <typename Error>
int fail(Error e) {
  return print_line_and_finish(-1, editor::message(e));
}

int fail_to_open(std::string_view path) {
  return print_line_and_finish(-1, editor::kCannotOpen, path);
}

}  // namespace

int main(int argc, char** argv) {
  using listing::ReadError;
  const platform::Args args = platform::command_line(argc, argv);
  platform::ignore_broken_pipe();
  print(editor::kBanner);
  if (args.size() < 3) {
    return print_line_and_finish(1, editor::kUsage, args.empty() ? "glyphpack" : args[0]);
  }
  const std::string& listing_path = args[1];
  const std::string& fon_path = args[2];

  platform::File listing_file = platform::open_for_reading(listing_path);
  listing::TextInput in;
  if (!listing_file || !listing::open_text_input(in, platform::file_source(listing_file.f))) {
    return fail_to_open(listing_path);
  }

  fon::Font font;
  std::int32_t* const values[] = {&font.header.count, &font.header.height, &font.header.spacing};
  for (std::size_t i = 0; i < std::size(listing::kHeaderKeys); ++i) {
    const listing::HeaderKey& key = listing::kHeaderKeys[i];
    if (ReadError e = listing::read_header_value(in, key, *values[i]); e != ReadError::none) {
      return fail(e);
    }
    char echo[64];
    print(
        {echo, static_cast<std::size_t>(listing::put_key_value(echo, key.key, *values[i]) - echo)});
    print("\n");
    if (ReadError e = listing::check_header_value(key, *values[i]); e != ReadError::none) {
      return fail(e);
    }
  }

  platform::AtomicFile out;
  if (const platform::ReplaceError e = platform::open_atomic(fon_path, out, listing_file.f);
      e != platform::ReplaceError::none) {
    const int status = fail_to_open(fon_path);
    if (const std::string_view reason = editor::message(e); !reason.empty()) print_error(reason);
    return status;
  }
  fon::ByteSink sink = platform::file_sink(out.file.f);
  if (!fon::save_header(sink, font.header)) return fail(fon::SaveError::header);

  // Room the listing's size bounds, set aside at once (memory not touched yet costs nothing) on
  // large pages, which fault in far fewer steps: the block takes about a tenth of the listing's
  // bytes, so an eighth is kept for it, and no section is shorter than 16 characters.
  if (const std::uint64_t n = platform::regular_file_size(listing_file.f); n != fon::kUnknownSize) {
    const std::uint64_t room = std::min<std::uint64_t>(n / 8, fon::kMaxBlockSize);
    if (room > (std::uint64_t{1} << 22) &&
        font.block.reserve_exact(static_cast<std::size_t>(room))) {
      platform::advise_large_pages(font.block.data(), font.block.cap);
    }
    const std::uint64_t entries =
        std::min<std::uint64_t>(n / 16, static_cast<std::uint64_t>(font.header.count));
    if (entries > (std::uint64_t{1} << 19) &&
        font.glyphs.reserve_exact(static_cast<std::size_t>(entries))) {
      platform::advise_large_pages(font.glyphs.data(), font.glyphs.cap * sizeof(fon::GlyphInfo));
    }
  }
  if (ReadError e = listing::read_glyphs(in, font); e != ReadError::none) return fail(e);
  const std::int64_t size = fon::block_size(font.glyphs.span(), font.header.height);
  print(platform::fill_message(editor::kBlockSizeLine, std::to_string(size)));
  print("\n");
  if (ReadError e = listing::finish_block(font); e != ReadError::none) return fail(e);
  // The listing is closed first: a file still open cannot be replaced on every system.
  listing_file.close();

  if (!fon::save_table(sink, font.glyphs.span())) return fail(fon::SaveError::table);
  if (!fon::save_block(sink, font.block.span()) || !platform::commit_atomic(out)) {
    return fail(fon::SaveError::block);
  }
  return finish(0);
}
