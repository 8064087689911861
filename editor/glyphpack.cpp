// glyphpack: reads a glyph listing and writes the FON file it describes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "editor/messages.h"
#include "fonfile/save.h"
#include "listing/locate.h"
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

void print_error_line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

template <typename Error>
int fail(Error e) {
  print_line(editor::message(e));
  return -1;
}

// "PATH: " and the system's reason, for a file that could not be opened or written.
int fail_with_reason(std::string_view line, std::string_view path, std::string_view reason) {
  const int error = errno;
  print_line(line, path);
  print_error_line(std::string(path) + ": " +
                   platform::fill_message(
                       reason, error != 0 ? std::strerror(error) : "the system gave no reason"));
  return -1;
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

std::string fill2(std::string_view message, std::string_view a, std::string_view b) {
  return platform::fill_message(platform::fill_message(message, a), b);
}

// The position of the last character read: the key's line after a key was read, the last line
// after the end of the listing.
std::uint64_t last_read(const listing::TextInput& in) {
  const std::uint64_t pos = listing::text_position(in);
  return pos > 0 ? pos - 1 : 0;
}

// The listing is read again from its start to count lines, when it is a file that can be.
int fail_reading(listing::ReadError e, const std::string& path, std::FILE* listing_file,
                 Finding f) {
  print_line(editor::message(e));
  listing::TextPlace place;
  const bool placed =
      platform::regular_file_size(listing_file) != fon::kUnknownSize &&
      std::fseek(listing_file, 0, SEEK_SET) == 0 &&
      listing::locate(platform::file_source(listing_file), f.at, f.pixels_from, place);
  std::string line = path;
  if (placed) {
    line += ':';
    line += std::to_string(place.utf16 ? 1 : place.line);
  }
  line += ": ";
  if (placed && place.utf16) {
    line += editor::kUtf16;
  } else {
    if (f.glyph >= 0) line += platform::fill_message(editor::kInGlyph, std::to_string(f.glyph));
    if (f.pixels_from == listing::kNoPixelCount) {
      line += f.what;
    } else if (placed) {
      line += fill2(editor::kPixelsShort, std::to_string(place.pixels),
                    std::to_string(f.pixels_needed));
    } else {
      line +=
          platform::fill_message(editor::kPixelsShortUncounted, std::to_string(f.pixels_needed));
    }
  }
  print_error_line(line);
  return -1;
}

std::string quoted_key(std::string_view message, std::string_view key) {
  return platform::fill_message(message, key);
}

// What was found for a header value that could not be read: missing or without digits.
std::string header_finding(listing::ReadError e, const listing::HeaderKey& key) {
  if (e == listing::ReadError::read_failed) return std::string(editor::kReadFailed);
  if (e == key.missing) return quoted_key(editor::kNotFound, key.key);
  return quoted_key(editor::kNoDigits, key.key);
}

// What was found for a header value below its least: 0, or negative through wrap-around.
std::string range_finding(const listing::HeaderKey& key, std::int32_t value) {
  if (value < 0) return fill2(editor::kWraps, key.key, std::to_string(value));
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
      f.what =
          font.header.count > fon::kMaxCount
              ? platform::fill_message(editor::kTooManyGlyphs, std::to_string(font.header.count))
              : std::string(editor::kNoMemory);
      break;
    case ReadError::unexpected_eof:
      if (sf.step == SectionStep::pixels) {
        f.pixels_from = sf.pixels_from;
        f.pixels_needed = std::int64_t{font.glyphs[static_cast<std::size_t>(sf.glyph)].width} *
                          font.header.height;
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
      f.what = sf.width ? fill2(editor::kWraps, listing::kWidthKey, std::to_string(*sf.width))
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

  errno = 0;
  platform::File listing_file = platform::open_for_reading(listing_path);
  listing::TextInput in;
  if (!listing_file || !listing::open_text_input(in, platform::file_source(listing_file.f))) {
    return fail_with_reason(editor::kCannotOpen, listing_path, editor::kCannotRead);
  }

  fon::Font font;
  std::int32_t* const values[] = {&font.header.count, &font.header.height, &font.header.spacing};
  std::uint64_t count_at = 0;
  for (std::size_t i = 0; i < std::size(listing::kHeaderKeys); ++i) {
    const listing::HeaderKey& key = listing::kHeaderKeys[i];
    ReadError e = listing::read_header_value(in, key, *values[i]);
    const std::uint64_t key_at = last_read(in);
    if (i == 0) count_at = key_at;
    if (e != ReadError::none) {
      return fail_reading(e, listing_path, listing_file.f, {key_at, -1, header_finding(e, key)});
    }
    char echo[64];
    print(
        {echo, static_cast<std::size_t>(listing::put_key_value(echo, key.key, *values[i]) - echo)});
    print("\n");
    if (e = listing::check_header_value(key, *values[i]); e != ReadError::none) {
      return fail_reading(e, listing_path, listing_file.f,
                          {key_at, -1, range_finding(key, *values[i])});
    }
  }

  platform::ReplaceFile out;
  errno = 0;
  if (!platform::open_replace(fon_path, out)) {
    return fail_with_reason(editor::kCannotOpen, fon_path, editor::kCannotCreate);
  }
  fon::ByteSink sink = platform::file_sink(out.file.f);
  errno = 0;
  if (!fon::save_header(sink, font.header)) {
    return fail_with_reason(editor::message(fon::SaveError::header), fon_path,
                            editor::kCannotWriteFont);
  }

  listing::SectionFailure sf;
  if (ReadError e = listing::read_glyphs(in, font, &sf); e != ReadError::none) {
    return fail_reading(e, listing_path, listing_file.f,
                        sections_finding(e, in, sf, font, count_at));
  }
  const std::int64_t size = fon::block_size(font.glyphs.span(), font.header.height);
  print_line(editor::kBlockSizeLine, std::to_string(size));
  if (ReadError e = listing::finish_block(font); e != ReadError::none) {
    return fail_reading(e, listing_path, listing_file.f,
                        {last_read(in), -1, std::string(editor::kNoMemory)});
  }
  // The listing is closed first: a file still open cannot be replaced on every system, and the
  // listing may be the very file being replaced.
  listing_file.close();

  errno = 0;
  if (!fon::save_table(sink, font.glyphs.span())) {
    return fail_with_reason(editor::message(fon::SaveError::table), fon_path,
                            editor::kCannotWriteFont);
  }
  if (!fon::save_block(sink, font.block.span()) || !platform::commit_replace(out)) {
    return fail_with_reason(editor::message(fon::SaveError::block), fon_path,
                            editor::kCannotWriteFont);
  }
  return 0;
}
