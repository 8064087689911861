// glyphpeek: loads a FON file whole, then prints its glyph listing on standard output.
#include <cstdio>
#include <string>
#include <string_view>

#include "fonfile/load.h"
#include "listing/text_sink.h"
#include "listing/writer.h"
#include "platform/console.h"
#include "platform/files.h"
#include "viewer/messages.h"

namespace {

bool write_stdout(void*, const char* data, std::size_t n) {
  return platform::write_all(stdout, data, n);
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

alignas(64) char g_out_storage[1 << 20];

}  // namespace

int main(int argc, char** argv) {
  const platform::Utf8Console console;
  const platform::Args args = platform::command_line(argc, argv);
  listing::TextSink out{g_out_storage, 0, true, nullptr, write_stdout};
  if (const platform::InfoRequest r = platform::info_request(args);
      r != platform::InfoRequest::none) {
    if (r == platform::InfoRequest::help) put_with_arg(out, viewer::kUsage, args[0]);
    listing::sink_put(out, r == platform::InfoRequest::help ? viewer::kHelp : viewer::kVersion);
    return finish(out, 0);
  }
  listing::sink_put(out, viewer::kBanner);
  if (args.size() < 2) {
    put_with_arg(out, viewer::kUsage, args.empty() ? "glyphpeek" : args[0]);
    return finish(out, 1);
  }
  const std::string& path = args[1];

  fon::Font font;
  {
    platform::File file = platform::open_for_reading(path);
    if (!file) {
      put_with_arg(out, viewer::kCannotOpen, path);
      return finish(out, -1);
    }
    fon::ByteSource src = platform::file_source(file.f);
    if (const fon::LoadError e = fon::load_font(src, font); e != fon::LoadError::none) {
      listing::sink_put(out, viewer::load_message(e));
      listing::sink_put(out, "\n");
      return finish(out, -1);
    }
  }
  listing::write_listing(font, out);
  return finish(out, 0);
}
