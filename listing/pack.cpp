// glyphpack's pipeline, from the header values to the last byte of the font.
#include "listing/pack.h"

#include <algorithm>

#include "listing/block_spill.h"

namespace listing {

namespace {

// One region of the font file, written front to back: the first failure is kept with its
// reason, and the region's later writes are passed over, so the message after the reading names
// the failure that came first.
struct Region {
  const PackSink* sink;
  std::uint64_t at;  // where the next write goes
  bool failed = false;
  int reason = 0;
};

bool region_write(void* ctx, const std::uint8_t* bytes, std::size_t n) {
  auto& r = *static_cast<Region*>(ctx);
  if (r.failed) return false;
  if (!r.sink->write(r.sink->ctx, r.at, bytes, n, r.reason)) {
    r.failed = true;
    return false;
  }
  r.at += n;
  return true;
}

fon::ByteSink region_sink(Region& r) {
  return {&r, region_write};
}

// Where the font's finished parts go while it is read: the table's entries behind the header,
// the block's bytes behind the table's place.
struct Spilled {
  Region table;
  Region block;
  std::uint64_t block_at;
};

void spill_block(void* ctx, std::uint64_t at, const std::uint8_t* bytes, std::size_t n) {
  auto& s = *static_cast<Spilled*>(ctx);
  s.block.at = s.block_at + at;
  (void)region_write(&s.block, bytes, n);
}

void spill_table(void* ctx, std::uint64_t first, std::span<const fon::GlyphInfo> entries) {
  auto& s = *static_cast<Spilled*>(ctx);
  s.table.at = fon::kHeaderSize + fon::kGlyphInfoSize * first;
  fon::ByteSink to = region_sink(s.table);
  (void)fon::save_table(to, entries);
}

// Room the listing's size bounds, set aside at once (memory not touched yet costs nothing) on
// large pages, which fault in far fewer steps: the block takes about a tenth of the listing's
// bytes, so an eighth is kept for it, and no section is shorter than 16 characters.
void set_aside(fon::Font& font, std::uint64_t listing_size, const PackSink& sink) {
  if (listing_size == fon::kUnknownSize) return;
  const std::uint64_t room = std::min<std::uint64_t>(listing_size / 8, fon::kMaxBlockSize);
  if (room > (std::uint64_t{1} << 22) && font.block.reserve_exact(static_cast<std::size_t>(room))) {
    sink.advise_large_pages(sink.ctx, font.block.data(), font.block.cap);
  }
  const std::uint64_t entries =
      std::min<std::uint64_t>(listing_size / 16, static_cast<std::uint64_t>(font.header.count));
  if (entries > (std::uint64_t{1} << 19) &&
      font.glyphs.reserve_exact(static_cast<std::size_t>(entries))) {
    sink.advise_large_pages(sink.ctx, font.glyphs.data(), font.glyphs.cap * sizeof(fon::GlyphInfo));
  }
}

// The header values, in order; each is handed to the sink between its reading and its check.
bool read_header(TextInput& in, fon::FonHeader& h, const PackSink& sink, PackResult& r) {
  std::int32_t* const values[] = {&h.count, &h.height, &h.spacing};
  for (std::size_t i = 0; i < std::size(kHeaderKeys); ++i) {
    const HeaderKey& key = kHeaderKeys[i];
    r.error = read_header_value(in, key, *values[i]);
    if (r.error != ReadError::none) return false;
    r.key_end[i] = text_position(in);
    r.keys = i + 1;
    if (sink.value_read != nullptr) sink.value_read(sink.ctx, key, *values[i]);
    r.error = check_header_value(key, *values[i]);
    if (r.error != ReadError::none) {
      r.value_refused = true;
      return false;
    }
  }
  return true;
}

}  // namespace

PackResult pack_listing(TextInput& in, fon::Font& font, const PackSink& sink,
                        const SectionObserver* observer, FastPath fast) {
  PackResult r;
  if (!read_header(in, font.header, sink, r)) return r;

  r.step = PackStep::output;
  const FontPlace place =
      sink.open != nullptr ? sink.open(sink.ctx, font.header) : FontPlace::memory;
  if (place == FontPlace::refused) return r;
  if (place != FontPlace::memory) {
    Region head{&sink, 0};
    fon::ByteSink to = region_sink(head);
    if (!fon::save_header(to, font.header)) {
      r.save = fon::SaveError::header;
      r.reason = head.reason;
      return r;
    }
  }

  // A font written to a file of its own goes there as it is read: the table's finished entries
  // behind the header, the block's finished part behind the table's place; the rest of each is
  // written at the end. A device or FIFO is written in order, so the whole font is held until
  // then. In 64 bits: for the largest counts the table alone passes 4 GiB.
  const std::uint64_t block_at =
      fon::kHeaderSize + fon::kGlyphInfoSize * static_cast<std::uint64_t>(font.header.count);
  Spilled spilled{{&sink, fon::kHeaderSize}, {&sink, block_at}, block_at};
  BlockSpill spill{&spilled, spill_block, 0, sink.hold, spill_table, 0, sink.table_hold};
  BlockSpill* const spilling = place == FontPlace::anywhere ? &spill : nullptr;
  if (spilling == nullptr && sink.advise_large_pages != nullptr) {
    set_aside(font, in.src.size_hint, sink);
  }

  r.step = PackStep::sections;
  r.error = read_glyphs(in, font, observer, fast, &r.section, spilling);
  if (r.error != ReadError::none) return r;
  if (sink.sections_read != nullptr) sink.sections_read(sink.ctx, font);
  r.step = PackStep::block;
  r.error = finish_block(font, spill.base);
  if (r.error != ReadError::none) return r;
  r.step = PackStep::done;
  if (place == FontPlace::memory) return r;

  // The regions fail in the file's order: the table's place comes before the block's.
  Region& table = spilled.table;
  Region& block = spilled.block;
  table.at = fon::kHeaderSize + fon::kGlyphInfoSize * spill.table_base;
  fon::ByteSink to_table = region_sink(table);
  if (table.failed || !fon::save_table(to_table, font.glyphs.span())) {
    r.save = fon::SaveError::table;
    r.reason = table.reason;
    return r;
  }
  block.at = block_at + spill.base;
  fon::ByteSink to_block = region_sink(block);
  if (block.failed || !fon::save_block(to_block, font.block.span())) {
    r.save = fon::SaveError::block;
    r.reason = block.reason;
  }
  return r;
}

}  // namespace listing
