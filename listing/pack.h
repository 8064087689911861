// glyphpack's pipeline: a listing read into a font, which goes to a sink as it is read. The header
// values, the glyph sections, the finished block and the writing of the three regions are done
// here; the sink opens the output, places bytes in it and asks for large pages, so this never
// calls the OS itself. Tests, fuzzers and glyphkit check run the same steps on memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fonfile/fon.h"
#include "fonfile/save.h"
#include "listing/block_spill.h"
#include "listing/fast_path.h"
#include "listing/fast_sections.h"
#include "listing/reader.h"
#include "listing/text_input.h"

namespace listing {

// Where the font goes, as the sink's open finds out once the header is read.
enum class FontPlace {
  refused,   // nowhere: the sink says why
  memory,    // only into the Font, kept whole
  in_order,  // written front to back once the listing is read: a device or FIFO, whole font held
  anywhere,  // a file of its own: the table and block are handed on as they are read
};

struct PackSink {
  void* ctx = nullptr;
  // After each header value is read, before it is checked against its least (glyphpack echoes
  // it). May be null.
  void (*value_read)(void* ctx, const HeaderKey& key, std::int32_t value) = nullptr;
  // Once the header's values are valid. Null keeps the font in memory.
  FontPlace (*open)(void* ctx, const fon::FonHeader& header) = nullptr;
  // Writes n bytes at offset `at` of the font file; bytes is null for n zeros. On failure, false
  // and the sink's reason (an errno value), which is handed back for the message.
  bool (*write)(void* ctx, std::uint64_t at, const std::uint8_t* bytes, std::size_t n,
                int& reason) = nullptr;
  // Once every section is read, before the block is finished and written. May be null.
  void (*sections_read)(void* ctx, const fon::Font& font) = nullptr;
  // Asks for large pages behind a big buffer about to be filled. Null: no buffer is set aside
  // ahead of what the sections need.
  void (*advise_large_pages)(void* ctx, void* data, std::size_t n) = nullptr;
  // For a font written anywhere: how many block bytes and table entries are held before they
  // are handed on (fuzzers make them small; the table holds at least 2).
  std::uint64_t hold = BlockSpill{}.hold;
  std::size_t table_hold = BlockSpill{}.table_hold;
};

// The step a run stopped at.
enum class PackStep {
  header,    // a header value was not read, or was refused
  output,    // the sink refused the output, or the font's header was not written
  sections,  // a glyph section was not read
  block,     // the finished block did not fit in memory
  done,      // the listing was read; `save` says whether the font was written whole
};

struct PackResult {
  PackStep step = PackStep::header;
  ReadError error = ReadError::none;
  // At the header step: the value was read, and is below its least.
  bool value_refused = false;
  // The region that was not written, the first in the file's order, and the sink's reason.
  fon::SaveError save = fon::SaveError::none;
  int reason = 0;
  // The header values read, and the text position after each key's line piece.
  std::size_t keys = 0;
  std::uint64_t key_end[3] = {};
  // At the sections step: where it failed.
  SectionFailure section;
};

// Reads the listing from `in` into `font` and writes it through the sink. With a font written
// anywhere, `font` holds only the table's and block's last stretches afterwards.
PackResult pack_listing(TextInput& in, fon::Font& font, const PackSink& sink,
                        const SectionObserver* observer = nullptr, FastPath fast = FastPath::best);

}  // namespace listing
