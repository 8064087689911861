// glyphpack: reads a glyph listing and writes the FON file it describes.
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
#include "platform/replace_file.h"

namespace {

void print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void print_line(std::string_view message, std::string_view arg = {}) {
  print(platform::fill_message(message, arg));
  print("\n");
}

template <typename Error>
int fail(Error e) {
  print_line(editor::message(e));
  return -1;
}

int fail_to_open(std::string_view path) {
  print_line(editor::kCannotOpen, path);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  using listing::ReadError;
  const platform::Utf8Console console;
  const platform::Args args = platform::command_line(argc, argv);
  if (const platform::InfoRequest r = platform::info_request(args);
      r != platform::InfoRequest::none) {
    if (r == platform::InfoRequest::help) print_line(editor::kUsage, args[0]);
    print(r == platform::InfoRequest::help ? editor::kHelp : editor::kVersion);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : -1;
  }
  print(editor::kBanner);
  if (args.size() < 3) {
    print_line(editor::kUsage, args.empty() ? "glyphpack" : args[0]);
    return 1;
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

  platform::ReplaceFile out;
  if (!platform::open_replace(fon_path, out)) return fail_to_open(fon_path);
  fon::ByteSink sink = platform::file_sink(out.file.f);
  if (!fon::save_header(sink, font.header)) return fail(fon::SaveError::header);

  if (ReadError e = listing::read_glyphs(in, font); e != ReadError::none) return fail(e);
  const std::int64_t size = fon::block_size(font.glyphs.span(), font.header.height);
  print_line(editor::kBlockSizeLine, std::to_string(size));
  if (ReadError e = listing::finish_block(font); e != ReadError::none) return fail(e);
  // The listing is closed first: a file still open cannot be replaced on every system, and the
  // listing may be the very file being replaced.
  listing_file.close();

  if (!fon::save_table(sink, font.glyphs.span())) return fail(fon::SaveError::table);
  if (!fon::save_block(sink, font.block.span()) || !platform::commit_replace(out)) {
    return fail(fon::SaveError::block);
  }
  return 0;
}
