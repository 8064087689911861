// glyphpack: reads a glyph listing and writes the FON file it describes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "common/message.h"
#include "editor/messages.h"
#include "fonfile/file_kind.h"
#include "fonfile/save.h"
#include "listing/locate.h"
#include "listing/pack.h"
#include "listing/reader.h"
#include "listing/text_input.h"
#include "listing/writer.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/mapped_file.h"
#include "platform/replace_file.h"
#include "platform/terminal.h"

namespace {

// Standard output is informational: the font is written or refused on its own merits, and a
// message that cannot be written there is given on standard error instead.
bool g_out_ok = true;

// Through the console path glyphkit takes: a path outside the console's code page reaches a
// Windows console as the characters it holds.
void print(std::string_view text) {
  if (!platform::write_text(stdout, text)) g_out_ok = false;
}

void print_error(std::string_view line) {
  static_cast<void>(platform::write_text(stderr, std::string(line) + "\n"));
}

// Ends the run with `line`, the last line printed (empty after a success).
int finish(int status, std::string_view line = {}) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) g_out_ok = false;
  if (!g_out_ok) print_error(line.empty() ? editor::kCannotWrite : line);
  return status;
}

int print_line_and_finish(int status, std::string_view message, std::string_view arg = {}) {
  const std::string line = common::fill_message(message, arg);
  print(line);
  print("\n");
  return finish(status, line);
}

template <typename Error>
int fail(Error e) {
  return print_line_and_finish(-1, editor::message(e));
}

// --help and --version, without the banner.
int print_info(platform::InfoRequest r, std::string_view program) {
  if (r == platform::InfoRequest::help) {
    print(common::fill_message(editor::kUsage, program));
    print("\n");
  }
  print(r == platform::InfoRequest::help ? editor::kHelp : editor::kVersion);
  return finish(0);
}

int fail_to_open(std::string_view path) {
  return print_line_and_finish(-1, editor::kCannotOpen, path);
}

// "PATH: " and the system's reason, an errno value, on standard error after the line for a file
// that could not be opened or written.
int with_reason(int status, int error, std::string_view path, std::string_view reason) {
  std::string why = platform::failure_held_open() ? std::string(editor::kHeldOpen)
                                                  : platform::failure_reason(error);
  if (why.empty()) why = "the system gave no reason";
  print_error(std::string(path) + ": " + common::fill_message(reason, why));
  return status;
}

int fail_writing(fon::SaveError e, std::string_view path, int reason) {
  return with_reason(fail(e), reason, path, editor::kCannotWriteFont);
}

// What standard error says about a failure to read the listing: the text position whose line is
// named, the glyph (or -1), and what was found. A shortfall of pixels is counted afterwards.
struct Finding {
  std::uint64_t at = 0;
  std::int32_t glyph = -1;
  std::string what;
  std::uint64_t pixels_from = listing::kNoPixelCount;
  std::int64_t pixels_needed = 0;
};

// The position of the last character read: the key's line after a key was read, the last line
// after the end of the listing.
std::uint64_t last_read(const listing::TextInput& in) {
  const std::uint64_t pos = listing::text_position(in);
  return pos > 0 ? pos - 1 : 0;
}

// The listing is read again from its start to count lines, when it is a file that can be.
int fail_reading(listing::ReadError e, std::string_view path, std::FILE* listing_file, Finding f) {
  const int status = fail(e);
  listing::TextPlace place;
  const bool placed =
      platform::regular_file_size(listing_file) != fon::kUnknownSize &&
      std::fseek(listing_file, 0, SEEK_SET) == 0 &&
      listing::locate(platform::file_source(listing_file), f.at, f.pixels_from, place);
  std::string line(path);
  if (placed) {
    line += ':';
    line += std::to_string(place.utf16 ? 1 : place.line);
  }
  line += ": ";
  if (placed && place.utf16) {
    line += editor::kUtf16;
  } else {
    if (f.glyph >= 0) line += common::fill_message(editor::kInGlyph, std::to_string(f.glyph));
    if (f.pixels_from == listing::kNoPixelCount) {
      line += f.what;
    } else if (placed) {
      line += common::fill_message(editor::kPixelsShort,
                                   {std::to_string(place.pixels), std::to_string(f.pixels_needed)});
      if (place.pixels_line != 0) {
        line += common::fill_message(editor::kRowsFrom, std::to_string(place.pixels_line));
      }
    } else {
      line += common::fill_message(editor::kPixelsShortUncounted, std::to_string(f.pixels_needed));
    }
  }
  print_error(line);
  return status;
}

std::string quoted_key(std::string_view message, std::string_view key) {
  return common::fill_message(message, key);
}

// What was found for a header value that could not be read: missing or without digits.
std::string header_finding(listing::ReadError e, const listing::HeaderKey& key) {
  if (e == listing::ReadError::read_failed) return std::string(editor::kReadFailed);
  if (e == key.missing) return quoted_key(editor::kNotFound, key.key);
  return quoted_key(editor::kNoDigits, key.key);
}

// What was found for a header value below its least: 0, or negative through wrap-around.
std::string range_finding(const listing::HeaderKey& key, std::int32_t value) {
  if (value < 0) return common::fill_message(editor::kWraps, {key.key, std::to_string(value)});
  return quoted_key(editor::kZero, key.key);
}

// What was found for a failure in the glyph sections.
Finding sections_finding(listing::ReadError e, const listing::TextInput& in,
                         const listing::SectionFailure& sf, const fon::Font& font,
                         std::uint64_t count_at) {
  using listing::ReadError;
  using listing::SectionStep;
  Finding f{last_read(in), sf.glyph, {}};
  switch (e) {
    case ReadError::table_alloc:
      f.at = count_at;
      f.glyph = -1;
      f.what = font.header.count > fon::kMaxCount
                   ? common::fill_message(editor::kTooManyGlyphs, std::to_string(font.header.count))
                   : std::string(editor::kNoMemory);
      break;
    case ReadError::unexpected_eof:
      if (sf.step == SectionStep::pixels) {
        f.pixels_from = sf.pixels_from;
        // The glyph whose pixels ran short is the last entry the table holds.
        f.pixels_needed =
            std::int64_t{font.glyphs[font.glyphs.size() - 1].width} * font.header.height;
      } else {
        char marker[listing::kMarkerRoom];
        const std::string_view key =
            sf.step == SectionStep::marker
                ? std::string_view(marker, static_cast<std::size_t>(
                                               listing::put_marker(marker, sf.glyph) - marker))
                : listing::kWidthKey;
        f.what = quoted_key(editor::kNotFound, key);
      }
      break;
    case ReadError::invalid_width:
      f.what = sf.width ? common::fill_message(editor::kWraps,
                                               {listing::kWidthKey, std::to_string(*sf.width)})
                        : quoted_key(editor::kNoDigits, listing::kWidthKey);
      break;
    case ReadError::block_alloc:
      f.what = sf.step == SectionStep::width ? editor::kBitmapTooFar : editor::kNoMemory;
      break;
    default:
      f.what = editor::kReadFailed;
      break;
  }
  return f;
}

// What the run holds while the listing is packed: the two paths, the listing, and the font
// being written, or why it could not be created.
struct Run {
  std::string_view listing_path;
  std::string fon_path;
  platform::File listing;
  platform::AtomicFile out;
  platform::PlacedFile file;
  platform::ReplaceError refused = platform::ReplaceError::none;
  int open_error = 0;
};

void echo(void*, const listing::HeaderKey& key, std::int32_t value) {
  char line[64];
  char* end = listing::put_key_value(line, key.key, value);
  *end++ = '\n';
  print({line, static_cast<std::size_t>(end - line)});
}

listing::FontPlace open_font(void* ctx, const fon::FonHeader&) {
  auto& run = *static_cast<Run*>(ctx);
  errno = 0;
  run.refused = platform::open_output(run.fon_path, {run.listing_path}, run.out);
  if (run.refused != platform::ReplaceError::none) {
    run.open_error = errno;
    return listing::FontPlace::refused;
  }
  run.file.f = run.out.file.f;
  return run.out.in_place ? listing::FontPlace::in_order : listing::FontPlace::anywhere;
}

bool write_font(void* ctx, std::uint64_t at, const std::uint8_t* bytes, std::size_t n,
                int& reason) {
  return platform::write_placed(static_cast<Run*>(ctx)->file, at, bytes, n, reason);
}

void print_block_size(void*, const fon::Font& font) {
  const std::int64_t size = fon::block_size(font.glyphs.span(), font.header.height);
  print(common::fill_message(editor::kBlockSizeLine, std::to_string(size)));
  print("\n");
}

listing::PackSink font_sink(Run& run) {
  listing::PackSink sink{&run, echo, open_font, write_font, print_block_size};
  sink.advise_large_pages = [](void*, void* data, std::size_t n) {
    platform::advise_large_pages(data, n);
  };
  return sink;
}

int fail_to_create(const Run& run) {
  const int status = fail_to_open(run.fon_path);
  if (const std::string_view reason = editor::message(run.refused); !reason.empty()) {
    print_error(reason);
    return status;
  }
  return with_reason(status, run.open_error, run.fon_path, editor::kCannotCreate);
}

// A listing without its count is most often no listing at all: a FON font given in the order of
// glyphpeek's arguments, or another font or picture. Said on a line of its own after the place.
void hint_not_a_listing(const Run& run) {
  char head[64];
  std::size_t n = 0;
  if (platform::regular_file_size(run.listing.f) != fon::kUnknownSize &&
      std::fseek(run.listing.f, 0, SEEK_SET) == 0) {
    n = std::fread(head, 1, sizeof head, run.listing.f);
  }
  const std::string_view bytes(head, n);
  const auto word = [&](std::size_t i) {
    return fon::load_le32(reinterpret_cast<const std::uint8_t*>(head) + i);
  };
  std::string hint;
  if (const fon::FileKind kind = fon::file_kind(bytes); kind != fon::FileKind::unknown) {
    hint = common::fill_message(editor::kOtherFileHint, fon::file_kind_name(kind));
  } else if (n >= fon::kHeaderSize &&
             bytes.substr(0, fon::kHeaderSize).find('\0') != std::string_view::npos &&
             word(0) >= 1 && word(4) >= 1 && word(8) >= 0) {
    // A FON header: a count, a height and a spacing in range, and zero bytes no text has.
    hint = editor::kFontHint;
  }
  if (!hint.empty()) print_error(std::string(run.listing_path) + ": " + hint);
}

// The lines for a run that stopped before the font was written whole.
int report(const listing::PackResult& r, const Run& run, const listing::TextInput& in,
           const fon::Font& font) {
  using listing::PackStep;
  const std::int32_t values[] = {font.header.count, font.header.height, font.header.spacing};
  std::string what;
  switch (r.step) {
    case PackStep::header: {
      const std::size_t k = r.value_refused ? r.keys - 1 : r.keys;
      const listing::HeaderKey& key = listing::kHeaderKeys[k];
      what = r.value_refused ? range_finding(key, values[k]) : header_finding(r.error, key);
      const int status =
          fail_reading(r.error, run.listing_path, run.listing.f, {last_read(in), -1, what});
      if (r.error == listing::ReadError::no_count) hint_not_a_listing(run);
      return status;
    }
    case PackStep::output:
      if (r.save == fon::SaveError::none) return fail_to_create(run);
      break;
    case PackStep::sections:
      // A glyph table too large to hold is blamed on the count's line, its last character.
      return fail_reading(r.error, run.listing_path, run.listing.f,
                          sections_finding(r.error, in, r.section, font, r.key_end[0] - 1));
    case PackStep::block:
      what = editor::kNoMemory;
      return fail_reading(r.error, run.listing_path, run.listing.f, {last_read(in), -1, what});
    case PackStep::done:
      break;
  }
  return fail_writing(r.save, run.fon_path, r.reason);
}

}  // namespace

int run(int argc, char** argv) try {
  using listing::ReadError;
  const platform::Utf8Console console;
  const platform::Args args = platform::command_line(argc, argv);
  platform::ignore_broken_pipe();
  if (const platform::InfoRequest r = platform::info_request(args);
      r != platform::InfoRequest::none) {
    return print_info(r, args[0]);
  }
  print(editor::kBanner);
  if (args.size() < 3) {
    return print_line_and_finish(1, editor::kUsage, args.empty() ? "glyphpack" : args[0]);
  }
  // The arguments after the two paths are ignored, as they always were; said on standard error,
  // since a forgotten quote around a path with spaces looks just like this.
  if (args.size() > 3) print_error(common::fill_message(editor::kIgnoredArguments, args[3]));
  Run run;
  run.listing_path = args[1];
  run.fon_path = args[2];
  errno = 0;
  run.listing = platform::open_for_reading(args[1]);
  listing::TextInput in;
  if (!run.listing || !listing::open_text_input(in, platform::file_source(run.listing.f))) {
    const int error = errno;
    return with_reason(fail_to_open(args[1]), error, args[1], editor::kCannotRead);
  }
  fon::Font font;
  const listing::PackResult r = listing::pack_listing(in, font, font_sink(run));
  if (r.step != listing::PackStep::done || r.save != fon::SaveError::none) {
    return report(r, run, in, font);
  }
  // The listing is closed first: a file still open cannot be replaced on every system.
  run.listing.close();
  errno = 0;
  if (!platform::commit_atomic(run.out)) return fail_writing(fon::SaveError::block, args[2], errno);
  if (run.out.in_place && platform::is_reserved_device_name(args[2])) {
    print_error(common::fill_message(editor::kWroteToDevice, args[2]));
  }
  return finish(0);
} catch (const std::bad_alloc&) {
  return fail(listing::ReadError::block_alloc);
}

int main(int argc, char** argv) {
  return platform::exit_status(run(argc, argv));
}
