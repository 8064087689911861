// glyphpeek: loads a FON file whole, then prints its glyph listing on standard output.
#include <cstdio>
#include <string>
#include <string_view>

#include "fonfile/load.h"
#include "listing/text_sink.h"
#include "listing/writer.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/mapped_file.h"
#include "viewer/messages.h"

namespace {

bool write_stdout(void*, const char* data, std::size_t n) {
  return platform::write_stdout(data, n);
}

// Prints a message whose placeholder stands for `arg`.
void put_with_arg(listing::TextSink& out, std::string_view message, std::string_view arg) {
  listing::sink_put(out, platform::fill_message(message, arg));
  listing::sink_put(out, "\n");
}

int finish(listing::TextSink& out, int status) {
  const bool flushed = listing::sink_flush(out) && std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (!flushed) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(viewer::kCannotWrite.size()),
                 viewer::kCannotWrite.data());
    return -1;
  }
  return status;
}

int fail_to_load(listing::TextSink& out, fon::LoadError e) {
  listing::sink_put(out, viewer::load_message(e));
  listing::sink_put(out, "\n");
  return finish(out, -1);
}

alignas(64) char g_out_storage[1 << 20];

}  // namespace

int main(int argc, char** argv) {
  const platform::Args args = platform::command_line(argc, argv);
  // Into a pipe, blocks of the pipe's size each go in one write, with no wake-up half way.
  std::size_t block = platform::grow_stdout_pipe();
  if (block == 0 || block > sizeof g_out_storage) block = sizeof g_out_storage;
  listing::TextSink out{{g_out_storage, block}, 0, true, nullptr, write_stdout};
  listing::sink_put(out, viewer::kBanner);
  if (args.size() < 2) {
    put_with_arg(out, viewer::kUsage, args.empty() ? "glyphpeek" : args[0]);
    return finish(out, 1);
  }
  const std::string& path = args[1];

  platform::File file = platform::open_for_reading(path);
  if (!file) {
    put_with_arg(out, viewer::kCannotOpen, path);
    return finish(out, -1);
  }
  // A regular file is used where it stands; a pipe or device is read into memory.
  if (const platform::MappedFile map = platform::map_file(file.f)) {
    file.close();
    fon::FontView font;
    if (const fon::LoadError e = fon::load_font(map.bytes(), font); e != fon::LoadError::none) {
      return fail_to_load(out, e);
    }
    platform::prefetch(map, static_cast<std::size_t>(font.block.data() - map.data),
                       font.block.size());
    listing::write_listing(font, out);
    return finish(out, 0);
  }
  fon::Font font;
  fon::ByteSource src = platform::file_source(file.f);
  if (const fon::LoadError e = fon::load_font(src, font); e != fon::LoadError::none) {
    return fail_to_load(out, e);
  }
  file.close();
  listing::write_listing(font, out);
  return finish(out, 0);
}
