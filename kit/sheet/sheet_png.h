// A sheet as a PNG file, both ways: the layout, the painter, the reader and png_io together, on
// byte sources and sinks, so the commands, the tests and the fuzz target run the same steps.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "fonfile/byte_source.h"
#include "fonfile/fon.h"
#include "kit/sheet/png_io.h"
#include "kit/sheet/sheet.h"
#include "kit/sheet/sheet_layout.h"

namespace kit {

inline constexpr std::string_view kSoftwareKey = "Software";

// The sheet's six colours fit 4 bits a pixel; zlib's level 5, measured on sheets of 65,536
// glyphs, is as small as 6 and 9 within a few per cent at a fraction of their time.
inline constexpr PngPacking kSheetPacking{4, 5};

// The picture of `font` drawn by `layout`, with its record. On failure error holds libpng's
// reason, or is empty when the sink failed.
[[nodiscard]] bool write_sheet_png(fon::ByteSink& sink, const fon::Font& font,
                                   const SheetLayout& layout, std::span<const char32_t> chars,
                                   std::string& error);

struct SheetReadRequest {
  // The original font: the glyphs not on the sheet, and the layout when the record is gone.
  const fon::Font* base = nullptr;
  // The options the sheet was drawn with, for a sheet without its record.
  SheetOptions options;
  bool scale_given = false;
  // Take what is not in the sheet's colours as the nearest of them (SheetReader::snap).
  bool snap = false;
  // The sheet from its start again, to look for a record written after the image data; null
  // when the input cannot be read twice (a pipe). Returns false when it cannot.
  void* again_ctx = nullptr;
  bool (*again)(void* ctx, fon::ByteSource& src) = nullptr;
};

struct SheetReadFailure {
  enum Kind {
    none,
    not_png,
    bad_png,          // detail: libpng's reason
    too_large,        // an interlaced picture too large to decode whole, or no memory
    no_record,        // no record and no base to derive the layout from
    bad_record,       // a record, or a derived layout, that is not one glyphkit draws
    layout,           // layout_error: the base and the options give no sheet
    part_needs_base,  // a sheet of some glyphs, and no base for the rest
    base_mismatch,    // the base's count or height is not the sheet's
    wrong_size,       // the picture's size is not what the layout needs
    grey,             // saved in greyscale of fewer than 8 bits, where the colours merge
    sheet,            // sheet_error: a badly painted cell
    reread,           // the input could not be read again for a record after the image data
  };
  Kind kind = none;
  std::string detail;
  LayoutError layout_error = LayoutError::none;
  SheetError sheet_error;
  std::uint32_t width = 0, height = 0;            // the picture's
  std::uint64_t want_width = 0, want_height = 0;  // the layout's
  // For wrong_size: the option that, changed, gives the picture's size (columns when neither
  // the labels nor a scale do).
  enum class Likely { columns, map, scale };
  Likely likely = Likely::columns;
  // For sheet: every pixel of no sheet colour seen (the first kMaxUnmatched) and their count;
  // sheet_error is the first of them, or what stopped the reading after them.
  std::vector<SheetError> unmatched;
  std::uint64_t unmatched_count = 0;
  // The same for the blocks of a scaled sheet that are not all one colour.
  std::vector<SheetError> blocks;
  std::uint64_t block_count = 0;
  // With snap, also when the reading succeeds: how many blocks and pixels were taken as the
  // nearest sheet colour.
  std::uint64_t snapped_blocks = 0;
  std::uint64_t snapped_pixels = 0;
};

// Reads a sheet into out; `layout`, when given, receives the layout it was read by.
SheetReadFailure read_sheet_png(fon::ByteSource& src, const SheetReadRequest& request,
                                fon::Font& out, SheetLayout* layout = nullptr);

}  // namespace kit
