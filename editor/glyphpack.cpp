// glyphpack: reads a glyph listing and writes the FON file it describes.
#include <algorithm>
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

// "PATH: " and the system's reason, an errno value, on standard error after the line for a file
// that could not be opened or written.
int with_reason(int status, int error, std::string_view path, std::string_view reason) {
  std::string why = platform::failure_held_open() ? std::string(editor::kHeldOpen)
                                                  : platform::failure_reason(error);
  if (why.empty()) why = "the system gave no reason";
  print_error(std::string(path) + ": " + platform::fill_message(reason, why));
  return status;
}

// The block's finished part, written where it goes in the font file while the listing is read.
// The first failure is kept, with its errno, for the one message after the reading.
// Where the font's finished parts go while it is read: the table's entries behind the header,
// the block's bytes behind the table's place. Each region's writes come in order, so a seek is
// needed only where the other region was written last.
struct Spill {
  std::FILE* f;
  std::uint64_t block_at;
  std::uint64_t at = UINT64_MAX;  // where the file stands; unknown at first
  bool table_failed = false;
  bool failed = false;
  int table_error = 0;
  int error = 0;
};

bool place(Spill& s, std::uint64_t at) {
  if (s.at == at) return true;
  errno = 0;
  if (!platform::seek_to(s.f, at)) return false;
  s.at = at;
  return true;
}

void spill_write(void* ctx, std::uint64_t at, const std::uint8_t* bytes, std::size_t n) {
  auto& s = *static_cast<Spill*>(ctx);
  static constexpr std::uint8_t kZeros[4096] = {};
  if (s.failed) return;
  bool ok = place(s, s.block_at + at);
  while (ok && n > 0) {
    const std::size_t k = bytes != nullptr ? n : std::min(n, sizeof kZeros);
    ok = platform::write_all(s.f, bytes != nullptr ? bytes : kZeros, k);
    s.at += k;
    n -= k;
  }
  if (!ok) {
    s.failed = true;
    s.error = errno;
  }
}

void spill_table(void* ctx, std::uint64_t first, std::span<const fon::GlyphInfo> entries) {
  auto& s = *static_cast<Spill*>(ctx);
  if (s.table_failed) return;
  fon::ByteSink sink = platform::file_sink(s.f);
  if (!place(s, fon::kHeaderSize + fon::kGlyphInfoSize * first) ||
      !fon::save_table(sink, entries)) {
    s.table_failed = true;
    s.table_error = errno;
    s.at = UINT64_MAX;
    return;
  }
  s.at += fon::kGlyphInfoSize * entries.size();
}

template <typename Error>
int fail_writing(Error e, std::string_view path) {
  const int error = errno;
  return with_reason(fail(e), error, path, editor::kCannotWriteFont);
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
  const int status = fail(e);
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
  print_error(line);
  return status;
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

int run(int argc, char** argv) {
  using listing::ReadError;
  const platform::Utf8Console console;
  const platform::Args args = platform::command_line(argc, argv);
  platform::ignore_broken_pipe();
  if (const platform::InfoRequest r = platform::info_request(args);
      r != platform::InfoRequest::none) {
    if (r == platform::InfoRequest::help) {
      print(platform::fill_message(editor::kUsage, args[0]));
      print("\n");
    }
    print(r == platform::InfoRequest::help ? editor::kHelp : editor::kVersion);
    return finish(0);
  }
  print(editor::kBanner);
  if (args.size() < 3) {
    return print_line_and_finish(1, editor::kUsage, args.empty() ? "glyphpack" : args[0]);
  }
  const std::string& listing_path = args[1];
  const std::string& fon_path = args[2];

  errno = 0;
  platform::File listing_file = platform::open_for_reading(listing_path);
  listing::TextInput in;
  if (!listing_file || !listing::open_text_input(in, platform::file_source(listing_file.f))) {
    const int error = errno;
    return with_reason(fail_to_open(listing_path), error, listing_path, editor::kCannotRead);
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

  platform::AtomicFile out;
  errno = 0;
  if (const platform::ReplaceError e = platform::open_atomic(fon_path, out, listing_file.f);
      e != platform::ReplaceError::none) {
    const int error = errno;
    const int status = fail_to_open(fon_path);
    if (const std::string_view reason = editor::message(e); !reason.empty()) {
      print_error(reason);
      return status;
    }
    return with_reason(status, error, fon_path, editor::kCannotCreate);
  }
  fon::ByteSink sink = platform::file_sink(out.file.f);
  errno = 0;
  if (!fon::save_header(sink, font.header)) {
    return fail_writing(fon::SaveError::header, fon_path);
  }

  // A font written to a file of its own goes there as it is read: the table's finished entries
  // behind the header, the block's finished part behind the table's place; the rest of each is
  // written at the end. A device or FIFO is written in order, so the whole font is held until
  // then. In 64 bits: for the largest counts the table alone passes 4 GiB.
  const std::uint64_t block_at =
      fon::kHeaderSize + fon::kGlyphInfoSize * static_cast<std::uint64_t>(font.header.count);
  Spill spill_to{out.file.f, block_at};
  listing::BlockSpill spill{&spill_to, spill_write};
  spill.write_table = spill_table;
  listing::BlockSpill* const spilling = out.in_place ? nullptr : &spill;

  // Room the listing's size bounds, set aside at once (memory not touched yet costs nothing) on
  // large pages, which fault in far fewer steps: the block takes about a tenth of the listing's
  // bytes, so an eighth is kept for it, and no section is shorter than 16 characters.
  if (const std::uint64_t n = platform::regular_file_size(listing_file.f); n != fon::kUnknownSize) {
    const std::uint64_t room = std::min<std::uint64_t>(n / 8, fon::kMaxBlockSize);
    if (spilling == nullptr && room > (std::uint64_t{1} << 22) &&
        font.block.reserve_exact(static_cast<std::size_t>(room))) {
      platform::advise_large_pages(font.block.data(), font.block.cap);
    }
    const std::uint64_t entries =
        std::min<std::uint64_t>(n / 16, static_cast<std::uint64_t>(font.header.count));
    if (spilling == nullptr && entries > (std::uint64_t{1} << 19) &&
        font.glyphs.reserve_exact(static_cast<std::size_t>(entries))) {
      platform::advise_large_pages(font.glyphs.data(), font.glyphs.cap * sizeof(fon::GlyphInfo));
    }
  }
  listing::SectionFailure sf;
  if (ReadError e = listing::read_glyphs(in, font, nullptr, listing::FastPath::best, &sf, spilling);
      e != ReadError::none) {
    return fail_reading(e, listing_path, listing_file.f,
                        sections_finding(e, in, sf, font, count_at));
  }
  const std::int64_t size = fon::block_size(font.glyphs.span(), font.header.height);
  print(platform::fill_message(editor::kBlockSizeLine, std::to_string(size)));
  print("\n");
  if (ReadError e = listing::finish_block(font, spill.base); e != ReadError::none) {
    return fail_reading(e, listing_path, listing_file.f,
                        {last_read(in), -1, std::string(editor::kNoMemory)});
  }
  // The listing is closed first: a file still open cannot be replaced on every system.
  listing_file.close();

  // The regions fail in the file's order: the table's place comes before the block's.
  errno = spill_to.table_error;
  if (spill_to.table_failed) return fail_writing(fon::SaveError::table, fon_path);
  errno = 0;
  if ((spilling != nullptr &&
       !platform::seek_to(out.file.f, fon::kHeaderSize + fon::kGlyphInfoSize * spill.table_base)) ||
      !fon::save_table(sink, font.glyphs.span())) {
    return fail_writing(fon::SaveError::table, fon_path);
  }
  errno = spill_to.error;
  if (spill_to.failed) return fail_writing(fon::SaveError::block, fon_path);
  if ((spill.base != 0 && !platform::seek_to(out.file.f, spill_to.block_at + spill.base)) ||
      !fon::save_block(sink, font.block.span()) || !platform::commit_atomic(out)) {
    return fail_writing(fon::SaveError::block, fon_path);
  }
  return finish(0);
}

int main(int argc, char** argv) {
  return platform::exit_status(run(argc, argv));
}
