// glyphkit compose: accented letters built from the font's base letters and spacing accents.
#include "kit/glyphs/compose.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/files/inputs.h"
#include "kit/files/output.h"
#include "kit/glyphs/stream.h"
#include "kit/partial/partial.h"
#include "kit/partial/patch.h"
#include "kit/text/ranges.h"

namespace kit {

namespace {

// A text sink that hands its blocks to an output's byte sink.
bool to_byte_sink(void* ctx, const char* data, std::size_t n) {
  auto* sink = static_cast<fon::ByteSink*>(ctx);
  return sink->write(sink->ctx, reinterpret_cast<const std::uint8_t*>(data), n);
}

std::vector<Range> built_ranges(const Partial& part) {
  std::vector<Range> ranges;
  for (const PartialGlyph& g : part.glyphs) ranges.push_back({g.index, g.index});
  return ranges;
}

// One line per character, then the counts.
void print_report(const ComposeResult& result) {
  std::string report;
  std::size_t counts[4] = {};  // built, no room, no base or mark, by hand
  for (const ComposeLine& line : result.lines) {
    report.append(compose_line(line)).append("\n");
    switch (line.outcome) {
      case ComposeOutcome::built:
        ++counts[0];
        break;
      case ComposeOutcome::no_room:
        ++counts[1];
        break;
      case ComposeOutcome::no_base:
      case ComposeOutcome::no_mark:
        ++counts[2];
        break;
      case ComposeOutcome::cannot_place:
      case ComposeOutcome::hand_drawn:
        ++counts[3];
        break;
    }
  }
  report
      .append(common::fill_message(kComposeCount,
                                   {std::to_string(counts[0]), std::to_string(counts[1]),
                                    std::to_string(counts[2]), std::to_string(counts[3])}))
      .append("\n");
  if (result.kept > 0) {
    report.append(common::fill_message(kComposeKept, {std::to_string(result.kept)})).append("\n");
  }
  print(report);
}

}  // namespace

int run_compose(const Options& options) {
  std::string error;
  const std::string& font_path = options.positional[0];
  const std::string& out_path = options.positional[1];
  const std::optional<std::string_view> map_spec = option_value(options, "map");
  const std::optional<std::string_view> marks_option = option_value(options, "marks");
  const std::string marks_path(marks_option.value_or(""));

  ComposeOptions settings;
  settings.only_missing = has_option(options, "only-missing");
  if (const auto g = option_value(options, "gap")) {
    const auto v = parse_whole_number(*g, 0, 1024);
    if (!v) return usage_error("compose", common::fill_message(kBadNumber, {"--gap", "0", "1024"}));
    settings.gap = static_cast<std::int32_t>(*v);
  }
  CharMap map;
  if (!load_map(map_spec.value_or("unicode"), map, error)) return fail(error);
  const std::vector<std::string> range_args = option_values(options, "range");
  std::vector<Range> ranges;
  if (!range_args.empty() && !parse_ranges(range_args, map, ranges, error)) {
    return usage_error("compose", error);
  }

  // The font's bytes as mapped, not copied: the output is made from them.
  platform::WholeFile whole;
  fon::Font font;
  if (!read_whole_text(font_path, whole, error) ||
      !load_font_bytes(whole.bytes, font_path, font, error)) {
    return fail(error);
  }
  const std::span<const std::uint8_t> bytes = whole.bytes;
  platform::WholeFile marks_text;
  Partial marks;
  if (marks_option) {
    if (!read_whole_text(marks_path, marks_text, error)) return fail(error);
    PartialFailure part_failure;
    if (read_partial(as_text(marks_text.bytes), marks, part_failure) != PartialError::none) {
      return fail(partial_message(marks_path, part_failure, marks.height));
    }
  }

  ComposeResult result;
  ComposeFailure failure;
  switch (
      compose_font(font, map, ranges, marks_option ? &marks : nullptr, settings, result, failure)) {
    case ComposeError::none:
      break;
    case ComposeError::no_rows:
      return fail(kNoRows, font_path);
    case ComposeError::outside:
      return fail(file_at(font_path, 0) + outside_message(failure.index, font.header.count));
    case ComposeError::not_a_char:
      return fail(file_at(marks_path, failure.line) +
                  common::fill_message(kMarkNotAChar, {std::to_string(failure.index)}));
    case ComposeError::height_differs:
      return fail(file_at(marks_path, failure.line) +
                  common::fill_message(kMarksHeight, {std::to_string(marks.height),
                                                      std::to_string(font.header.height)}));
    case ComposeError::no_memory:
      return fail(kNoMemory);
  }

  // Written over the font if asked, never over the marks listing or the map file.
  const std::initializer_list<std::string_view> inputs = {marks_path, map_file(map_spec)};
  const bool dry_run = has_option(options, "dry-run");
  // A font laid out as glyphpack lays it is written straight from the loaded font, the bytes
  // patch would give; the rest goes through patch itself.
  if (!dry_run && fon::bitmaps_chained(font)) {
    PatchPlan plan;
    if (!plan_patch(font, result.glyphs, plan)) {
      return fail(file_at(out_path, 0) + std::string(kPatchTooLarge));
    }
    std::array<std::uint8_t, fon::kHeaderSize> header{};
    std::copy_n(bytes.begin(), header.size(), header.begin());
    const std::size_t block_end =
        fon::kHeaderSize + font.glyphs.size() * fon::kGlyphInfoSize + font.block.size();
    const std::vector<std::uint8_t> trailing(bytes.begin() + static_cast<std::ptrdiff_t>(block_end),
                                             bytes.end());
    // The mapping goes before the output is written, which may replace the font (Windows does
    // not replace a mapped file).
    whole = {};
    if (const WriteError e = write_output(out_path, inputs,
                                          [&](fon::ByteSink& sink) {
                                            return write_planned(header, font, trailing,
                                                                 result.glyphs, plan, sink);
                                          });
        e != WriteError::none) {
      return fail_write(e, out_path);
    }
    print_report(result);
    return 0;
  }

  // Patched with the built glyphs as a partial listing would patch it, so that a dry run's
  // listing, patched in, gives the same font.
  PatchResult patched;
  PatchFailure patch_failure;
  if (patch_font(bytes, font, result.glyphs, patched, patch_failure) != PatchError::none) {
    return fail(patch_message(font_path, out_path, patch_failure, result.glyphs, font));
  }
  whole = {};
  WriteError written = WriteError::none;
  if (dry_run) {
    fon::Font built;
    if (!load_font_bytes(patched.bytes, out_path, built, error)) return fail(error);
    const std::vector<Range> listed = built_ranges(result.glyphs);
    written = write_output(out_path, inputs, [&](fon::ByteSink& sink) {
      if (listed.empty()) return true;
      std::vector<char> storage(std::size_t{1} << 16);
      listing::TextSink text{{storage.data(), storage.size()}, 0, true, &sink, to_byte_sink};
      write_partial(built, listed, text);
      return listing::sink_flush(text);
    });
  } else {
    written = write_font_bytes(out_path, inputs, patched.bytes);
  }
  if (written != WriteError::none) return fail_write(written, out_path);

  print_report(result);
  return 0;
}

}  // namespace kit
