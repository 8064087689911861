// Sheets as PNG files: the record in a text chunk, the rows through the painter and the reader.
#include "kit/sheet/sheet_png.h"

#include "kit/sheet/png_io.h"

namespace kit {

namespace {

const std::uint8_t* painter_row(void* ctx, std::uint32_t y) {
  return paint_row(*static_cast<SheetPainter*>(ctx), y);
}

struct ReadState {
  const SheetReadRequest* request = nullptr;
  SheetLayout layout;
  SheetReader reader;
  SheetReadFailure failure;
  // A record found after the image data, and whether on_info stopped to look for one.
  const PngText* late_record = nullptr;
  bool look_later = false;
  // The rows come as palette indices.
  bool indices = false;
};

void take_notes(ReadState& s) {
  s.failure.unmatched = s.reader.unmatched;
  s.failure.unmatched_count = s.reader.unmatched_count;
  s.failure.blocks = s.reader.blocks;
  s.failure.block_count = s.reader.block_count;
}

SheetReadFailure::Kind refuse(ReadState& s, SheetReadFailure::Kind kind) {
  s.failure.kind = kind;
  return kind;
}

bool on_info(void* ctx, const PngInfo& info) {
  ReadState& s = *static_cast<ReadState*>(ctx);
  // Grey in fewer than 8 bits has no room for ink, background and tint apart.
  if (info.grey && info.grey_depth < 8) return refuse(s, SheetReadFailure::grey), false;
  const fon::Font* base = s.request->base;
  const PngText* record = nullptr;
  for (const PngText& t : info.texts) {
    if (t.key == kRecordKey) record = &t;
  }
  if (record == nullptr) record = s.late_record;
  if (record == nullptr && s.request->again != nullptr && !s.look_later) {
    s.look_later = true;
    return false;
  }
  SheetParams params;
  if (record != nullptr) {
    if (!parse_record(record->text, params)) return refuse(s, SheetReadFailure::bad_record), false;
  } else if (base == nullptr) {
    return refuse(s, SheetReadFailure::no_record), false;
  } else {
    // The layout the original font and the options give; the scale, unless given, is the one
    // that makes the picture's width.
    const LayoutError e = sheet_params(*base, s.request->options, params);
    if (e != LayoutError::none) {
      s.failure.layout_error = e;
      return refuse(s, SheetReadFailure::layout), false;
    }
    if (!s.request->scale_given) {
      params.scale = 1;
      SheetLayout one;
      if (build_layout(params, one) == LayoutError::none && info.width % one.width == 0 &&
          info.width / one.width <= kMaxScale) {
        params.scale = info.width / one.width;
      }
    }
  }
  if (const LayoutError e = build_layout(params, s.layout); e != LayoutError::none) {
    // A record of a layout beyond a sheet's bounds is refused for its size, before any row.
    return refuse(s, e == LayoutError::too_large ? SheetReadFailure::too_large
                                                 : SheetReadFailure::bad_record),
           false;
  }
  const SheetParams& p = s.layout.params;
  if (base != nullptr && (base->header.count != p.count || base->header.height != p.height)) {
    return refuse(s, SheetReadFailure::base_mismatch), false;
  }
  const bool whole = p.ranges.size() == 1 && p.ranges[0].first == 0 &&
                     p.ranges[0].last == static_cast<std::uint32_t>(p.count - 1);
  if (base == nullptr && !whole) return refuse(s, SheetReadFailure::part_needs_base), false;
  s.failure.width = info.width;
  s.failure.height = info.height;
  s.failure.want_width = std::uint64_t{s.layout.width} * p.scale;
  s.failure.want_height = std::uint64_t{s.layout.height} * p.scale;
  if (info.width != s.failure.want_width || info.height != s.failure.want_height) {
    // Labels drawn for a map, or not, give a sheet of another height and label column.
    SheetParams other = p;
    other.char_labels = !other.char_labels;
    SheetLayout alt;
    const std::uint64_t w = s.layout.width;
    const std::uint64_t h = s.layout.height;
    if (build_layout(other, alt) == LayoutError::none &&
        std::uint64_t{alt.width} * p.scale == info.width &&
        std::uint64_t{alt.height} * p.scale == info.height) {
      s.failure.likely = SheetReadFailure::Likely::map;
    } else if (w != 0 && h != 0 && info.width % w == 0 && info.height % h == 0 &&
               info.width / w == info.height / h) {
      s.failure.likely = SheetReadFailure::Likely::scale;
    }
    return refuse(s, SheetReadFailure::wrong_size), false;
  }
  if (!start_reading(s.reader, s.layout)) return refuse(s, SheetReadFailure::too_large), false;
  s.reader.grey = info.grey;
  s.reader.snap = s.request->snap;
  s.indices = info.palette != nullptr;
  if (s.indices) use_palette(s.reader, info.palette, info.palette_size, info.palette_depth);
  return true;
}

bool on_row(void* ctx, std::uint32_t y, const std::uint8_t* pixels) {
  ReadState& s = *static_cast<ReadState*>(ctx);
  s.failure.sheet_error =
      s.indices ? read_index_row(s.reader, y, pixels) : read_row(s.reader, y, pixels);
  if (s.failure.sheet_error.kind == SheetError::none) return true;
  take_notes(s);
  // After pixels of no sheet colour, read as background, or blocks of several colours, read as
  // their top left pixel's, a hole or a tint out of place may be their doing: they are named.
  if (!s.reader.unmatched.empty()) {
    s.failure.sheet_error = s.reader.unmatched.front();
  } else if (!s.reader.blocks.empty()) {
    s.failure.sheet_error = s.reader.blocks.front();
  }
  return refuse(s, SheetReadFailure::sheet), false;
}

}  // namespace

bool write_sheet_png(fon::ByteSink& sink, const fon::Font& font, const SheetLayout& layout,
                     std::span<const char32_t> chars, std::string& error) {
  SheetPainter painter;
  start_painting(painter, layout, font, chars);
  const PngText texts[] = {{std::string(kRecordKey), format_record(layout.params)},
                           {std::string(kSoftwareKey), "glyphkit"}};
  return write_palette_png(sink, layout.width * layout.params.scale,
                           layout.height * layout.params.scale, kSheetPalette, texts,
                           {&painter, painter_row}, error, kSheetPacking);
}

SheetReadFailure read_sheet_png(fon::ByteSource& src, const SheetReadRequest& request,
                                fon::Font& out, SheetLayout* layout) {
  ReadState s;
  s.request = &request;
  std::string detail;
  PngReadError e = read_png(src, PngLimits{}, {&s, on_info, on_row}, detail);
  std::vector<PngText> late;
  if (e == PngReadError::stopped && s.look_later) {
    // No record before the image data: the chunks after it, then the picture again.
    fon::ByteSource again;
    if (!request.again(request.again_ctx, again)) {
      return refuse(s, SheetReadFailure::reread), s.failure;
    }
    e = read_png_late_texts(again, PngLimits{}, late, detail);
    if (e == PngReadError::none) {
      for (const PngText& t : late) {
        if (t.key == kRecordKey) s.late_record = &t;
      }
      if (!request.again(request.again_ctx, again)) {
        return refuse(s, SheetReadFailure::reread), s.failure;
      }
      e = read_png(again, PngLimits{}, {&s, on_info, on_row}, detail);
    }
  }
  switch (e) {
    case PngReadError::none:
      break;
    case PngReadError::not_png:
      return refuse(s, SheetReadFailure::not_png), s.failure;
    case PngReadError::bad_png:
      s.failure.kind = SheetReadFailure::bad_png;
      s.failure.detail = detail;
      return s.failure;
    case PngReadError::no_memory:
      return refuse(s, SheetReadFailure::too_large), s.failure;
    case PngReadError::stopped:
      return s.failure;
  }
  s.failure.sheet_error = finish_reading(s.reader, request.base, out);
  if (s.failure.sheet_error.kind != SheetError::none) {
    s.failure.kind = SheetReadFailure::sheet;
    take_notes(s);
    return s.failure;
  }
  if (layout != nullptr) *layout = std::move(s.layout);
  SheetReadFailure done;
  done.snapped_blocks = s.reader.snapped_blocks;
  done.snapped_pixels = s.reader.snapped_pixels;
  return done;
}

}  // namespace kit
