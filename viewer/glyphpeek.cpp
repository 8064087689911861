// glyphpeek: loads a FON file whole, then prints its glyph listing on standard output.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "common/message.h"
#include "fonfile/file_kind.h"
#include "fonfile/load.h"
#include "fonfile/load_messages.h"
#include "listing/locate.h"
#include "listing/text_sink.h"
#include "listing/writer.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/mapped_file.h"
#include "platform/stdout_sink.h"
#include "platform/terminal.h"
#include "viewer/messages.h"

namespace {

// Prints a message whose placeholder stands for `arg`.
void put_with_arg(listing::TextSink& out, std::string_view message, std::string_view arg) {
  listing::sink_put(out, common::fill_message(message, arg));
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
  listing::sink_put(out, fon::load_error_line(e));
  listing::sink_put(out, "\n");
  return finish(out, -1);
}

// The first bytes of the font and the count of all, taken as the loader reads them, so that a
// failure can say what the file was; a pipe cannot be read twice.
struct SeenBytes {
  fon::ByteSource inner;
  std::uint8_t head[256];
  std::size_t head_len = 0;
  std::uint64_t total = 0;
};

std::ptrdiff_t read_seen(void* ctx, std::uint8_t* dst, std::size_t n) {
  auto& seen = *static_cast<SeenBytes*>(ctx);
  const std::ptrdiff_t got = seen.inner.read(seen.inner.ctx, dst, n);
  if (got > 0) {
    const std::size_t keep =
        std::min(sizeof seen.head - seen.head_len, static_cast<std::size_t>(got));
    std::memcpy(seen.head + seen.head_len, dst, keep);
    seen.head_len += keep;
    seen.total += static_cast<std::uint64_t>(got);
  }
  return got;
}

// Text in any of the encodings a text editor saves: no control characters but the usual white
// space, or UTF-16's zero bytes in every other place.
bool looks_like_text(std::string_view head) {
  if (head.empty()) return false;
  if (listing::starts_as_utf16(head)) return true;
  return std::all_of(head.begin(), head.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 || b == '\t' || b == '\n' || b == '\r' || b == '\f' || b == 0x1A;
  });
}

// The hint for a failed load, from the file's first bytes and its size, or nothing.
std::string load_hint(fon::LoadError e, std::string_view head, std::uint64_t size,
                      std::int32_t count) {
  if (const fon::FileKind kind = fon::file_kind(head); kind == fon::FileKind::png) {
    return std::string(viewer::kPngHint);
  } else if (kind != fon::FileKind::unknown) {
    return common::fill_message(viewer::kOtherFontHint, fon::file_kind_name(kind));
  }
  if (looks_like_text(head)) return std::string(viewer::kTextHint);
  const std::string bytes = std::to_string(size);
  if (e == fon::LoadError::header_short) {
    return common::fill_message(viewer::kHeaderShortHint, bytes);
  }
  if (e == fon::LoadError::table_short) {
    const std::int64_t need = static_cast<std::int64_t>(fon::kHeaderSize) +
                              std::int64_t{count} * static_cast<std::int64_t>(fon::kGlyphInfoSize);
    return common::fill_message(
        common::fill_message(common::fill_message(viewer::kTableShortHint, bytes),
                             std::to_string(count)),
        std::to_string(need));
  }
  return {};
}

// The line of a failed load, then its hint on standard error.
int fail_to_load(listing::TextSink& out, fon::LoadError e, const std::string& path,
                 std::string_view head, std::uint64_t size, std::int32_t count) {
  const int status = fail_to_load(out, e);
  if (const std::string hint = load_hint(e, head, size, count); !hint.empty()) {
    // Through the console path glyphkit takes, so a path reaches a console as it is.
    static_cast<void>(platform::write_text(stderr, path + ": " + hint + "\n"));
  }
  return status;
}

}  // namespace

int run(int argc, char** argv) try {
  const platform::Utf8Console console;
  const platform::Args args = platform::command_line(argc, argv);
  listing::TextSink out = platform::stdout_sink();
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
  // The arguments after the path are ignored, as they always were; said on standard error, since
  // a forgotten quote around a path with spaces looks just like this.
  if (args.size() > 2) {
    static_cast<void>(platform::write_text(
        stderr, common::fill_message(viewer::kIgnoredArguments, args[2]) + "\n"));
  }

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
      const std::string_view head(reinterpret_cast<const char*>(map.data),
                                  std::min<std::size_t>(map.size, 256));
      return fail_to_load(out, e, path, head, map.size, font.header.count);
    }
    platform::prefetch(map, static_cast<std::size_t>(font.block.data() - map.data),
                       font.block.size());
    listing::write_listing(font, out);
    return finish(out, 0);
  }
  fon::Font font;
  SeenBytes seen{platform::file_source(file.f), {}, 0, 0};
  fon::ByteSource src{&seen, read_seen, seen.inner.size_hint};
  if (const fon::LoadError e = fon::load_font(src, font); e != fon::LoadError::none) {
    const std::string_view head(reinterpret_cast<const char*>(seen.head), seen.head_len);
    return fail_to_load(out, e, path, head, seen.total, font.header.count);
  }
  file.close();
  listing::write_listing(font, out);
  return finish(out, 0);
} catch (const std::bad_alloc&) {
  const std::string_view line = fon::load_error_line(fon::LoadError::block_alloc);
  static_cast<void>(platform::write_stdout(line.data(), line.size()) &&
                    platform::write_stdout("\n", 1));
  return -1;
}

int main(int argc, char** argv) {
  return platform::exit_status(run(argc, argv));
}
