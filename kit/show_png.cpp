// Sample text as a picture.
#include "kit/show_png.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "kit/messages.h"
#include "kit/png_io.h"
#include "kit/report.h"
#include "kit/sheet_layout.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/replace_file.h"

namespace kit {

// The size is tested before the character ahead is read, so a backslash at the very end is not
// looked past.
std::vector<char32_t> expand_line_escapes(std::span<const char32_t> text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'\\' && i + 1 < text.size() && text[i + 1] == U'n') {
      out.push_back(U'\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Two passes, because the copy needs the final width as its row stride. No lines at all give a 0 x
// 0 canvas, which write_canvas_png draws as one background pixel.
bool stack_lines(std::span<const Canvas> lines, Canvas& out) {
  std::int64_t width = 0;
  std::int64_t height = 0;
  for (const Canvas& c : lines) {
    width = std::max(width, c.width);
    height += c.height;
    if (width * height > kMaxCanvas) return false;
  }
  out.width = width;
  out.height = height;
  out.ink.assign(static_cast<std::size_t>(width * height), 0);
  std::int64_t y = 0;
  for (const Canvas& c : lines) {
    // A canvas of no width has no bytes to copy but still adds its height, as rows of background.
    for (std::int64_t j = 0; j < c.height && c.width > 0; ++j) {
      std::memcpy(out.ink.data() + (y + j) * width, c.ink.data() + j * c.width,
                  static_cast<std::size_t>(c.width));
    }
    y += c.height;
  }
  return true;
}

namespace {

// What scaled_row needs between calls. The canvas is borrowed and has to outlive the writing; row
// must already hold width x scale bytes, since scaled_row never resizes it.
struct ScaledRows {
  const Canvas* canvas = nullptr;
  std::uint32_t scale = 1;
  std::vector<std::uint8_t> row;
};

const std::uint8_t* scaled_row(void* ctx, std::uint32_t y) {
  ScaledRows& r = *static_cast<ScaledRows*>(ctx);
  const Canvas& c = *r.canvas;
  const std::uint8_t* ink = c.ink.data() + std::int64_t{y / r.scale} * c.width;
  for (std::int64_t k = 0; k < c.width; ++k) {
    // Any ink byte other than 0 counts as ink. At scale 3, canvas pixel 2 fills bytes 6 to 8 of
    // the row.
    std::memset(r.row.data() + k * r.scale, ink[k] ? kInk : kPaper, r.scale);
  }
  return r.row.data();
}

}  // namespace

// scale has to be at least 1, because scaled_row divides by it; run_show_png refuses 0 before it
// gets here.
bool write_canvas_png(fon::ByteSink& sink, const Canvas& canvas, std::uint32_t scale,
                      std::string& error) {
  // A PNG has at least one pixel each way: an empty text is one background pixel.
  Canvas blank;
  const Canvas* c = &canvas;
  if (canvas.width == 0 || canvas.height == 0) {
    blank.width = blank.height = 1;
    blank.ink.assign(1, 0);
    c = &blank;
  }
  // The width is multiplied in 64 bits and compared before it is narrowed for the writer, so a
  // large product cannot wrap to a small one. Nothing has reached the sink yet.
  if (c->width * scale > kMaxSheetWidth || c->height * scale > kMaxSheetSide) {
    error = "the picture would be too large";
    return false;
  }
  ScaledRows rows{c, scale, std::vector<std::uint8_t>(static_cast<std::size_t>(c->width) * scale)};
  const Rgb palette[] = {kSheetPalette[kPaper], kSheetPalette[kInk]};
  return write_palette_png(sink, static_cast<std::uint32_t>(c->width * scale),
                           static_cast<std::uint32_t>(c->height * scale), palette, {},
                           {&rows, scaled_row}, error);
}

// Returns 0 with out ready to write, or reports the reason and returns the exit status. The caller
// still has to call commit_atomic to put the file in place.
int open_output(const std::string& path, const std::string& input, platform::AtomicFile& out) {
  // The input is opened again only to be recognised by any of its names.
  const platform::File keep = platform::open_for_reading(input);
  // keep stays open across this call, so the comparison is with the file itself and a different
  // spelling of its path is still recognised.
  switch (platform::open_atomic(path, out, keep.f)) {
    case platform::ReplaceError::none:
      return 0;
    case platform::ReplaceError::same_file:
      return fail(kOutputIsInput, path);
    case platform::ReplaceError::read_only:
      return fail(kOutputReadOnly, path);
    case platform::ReplaceError::cannot_create:
      break;
  }
  return fail(write_message(WriteError::cannot_create), path);
}

// The scale and the stacked size are checked before the output is opened, so either refusal leaves
// an existing picture alone.
int run_show_png(std::span<const Canvas> lines, const std::string& out,
                 std::optional<std::string_view> scale_text, const std::string& font_path) {
  std::uint32_t scale = 1;
  if (scale_text) {
    const auto [end, ec] =
        std::from_chars(scale_text->data(), scale_text->data() + scale_text->size(), scale);
    // Without the test of end, "2x" would be taken as 2. An absent option skips all this and keeps
    // the scale of 1.
    if (ec != std::errc() || end != scale_text->data() + scale_text->size() || scale < 1 ||
        scale > kMaxScale) {
      return usage_error("show", platform::fill_message(kSheetNumberOption, "--scale") +
                                     std::to_string(kMaxScale));
    }
  }
  Canvas canvas;
  if (!stack_lines(lines, canvas)) return fail(kShowTooWide);
  platform::AtomicFile file;
  if (const int status = open_output(out, font_path, file)) return status;
  fon::ByteSink sink = platform::file_sink(file.file.f);
  std::string error;
  // commit_atomic is reached only when the picture was written whole. The reason in brackets
  // appears only if write_canvas_png set one.
  if (!write_canvas_png(sink, canvas, scale, error) || !platform::commit_atomic(file)) {
    return fail("%s", platform::fill_message(write_message(WriteError::cannot_write), out)
                          .append(error.empty() ? "" : " (" + error + ")"));
  }
  return 0;
}

}  // namespace kit
