// The text-mode layer: Ctrl-Z ends the input, CR LF reads as LF, line pieces and characters share
// one position.
#include "listing/text_input.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "listing/special_scan.h"

namespace listing {

namespace {

// Small enough to stay in the cache between the copy in and the scan.
constexpr std::size_t kBlock = 128 * 1024;
constexpr std::size_t kSlack = 64;
constexpr std::size_t kPage = 4096;
// The exact reader's first stretch of a block: a glyph's section or two, as at the end of a
// block, where the fast path leaves one section to it and checks the rest itself. Each next one
// is twice as long, since a reader that reads on in the block is mostly on hand-edited text.
constexpr std::size_t kFirstStretch = 1024;

// Drops every carriage return that stands directly before a line feed in [first, last); returns
// the new end.
char* drop_cr_before_lf(char* first, char* last) {
  char* out = first;
  char* in = first;
  while (true) {
    char* cr = static_cast<char*>(std::memchr(in, '\r', static_cast<std::size_t>(last - in)));
    if (cr == nullptr) break;
    const bool before_lf = cr + 1 < last && cr[1] == '\n';
    char* keep_end = before_lf ? cr : cr + 1;
    if (out != in) std::memmove(out, in, static_cast<std::size_t>(keep_end - in));
    out += keep_end - in;
    in = cr + 1;
  }
  if (out != in) std::memmove(out, in, static_cast<std::size_t>(last - in));
  return out + (last - in);
}

// Reads the next block of raw input into the buffer, behind a carriage return held back from the
// block before; false when there is none (the end, or an error).
bool read_block(TextInput& in) {
  if (in.source_done) return false;
  // The slot before the raw bytes takes the held carriage return.
  char* const raw = in.buf.data() + in.raw_at;
  char* first = raw;
  if (in.held_cr) {
    raw[-1] = '\r';
    first = raw - 1;
    in.held_cr = false;
  }
  const std::ptrdiff_t got =
      read_decoded(in.decoding, reinterpret_cast<std::uint8_t*>(raw), kBlock);
  if (got < 0) {
    in.error = true;
    return false;
  }
  if (got == 0) in.source_done = true;
  in.text_before += in.end - in.block_first;
  in.block_first = in.pos = in.end = static_cast<std::size_t>(first - in.buf.data());
  in.raw_end = static_cast<std::size_t>(raw + got - in.buf.data());
  in.stretch = kFirstStretch;
  return true;
}

// Searches the raw input after the text, a stretch of `most` characters at a time: a stretch
// without Ctrl-Z and carriage returns is text as it stands. From the first one on, the rest of
// the block is made text at once: it ends at a Ctrl-Z, loses each carriage return before a line
// feed, and holds back one that ends it, whose line feed may come with the next block.
void settle_stretch(TextInput& in, std::size_t most) {
  char* const base = in.buf.data();
  char* const first = base + in.end;
  char* last = base + in.raw_end;
  char* const stop = first + std::min(most, static_cast<std::size_t>(last - first));
  char* const special = const_cast<char*>(first_special(in.scan, first, stop));
  if (special == stop) {
    in.end = static_cast<std::size_t>(stop - base);
    return;
  }
  if (void* z = std::memchr(special, 0x1A, static_cast<std::size_t>(last - special))) {
    last = static_cast<char*>(z);
    in.source_done = true;
  }
  last = drop_cr_before_lf(special, last);
  if (!in.source_done && last > base + in.block_first && last[-1] == '\r') {
    in.held_cr = true;
    --last;
  }
  in.end = in.raw_end = static_cast<std::size_t>(last - base);
}

void settle(TextInput& in) {
  settle_stretch(in, in.stretch);
  in.stretch *= 2;
}

// Makes text available at the position: more of the block searched, or the next block read;
// false when there is none (the end, or an error).
bool refill(TextInput& in) {
  while (in.pos == in.end) {
    if (in.end < in.raw_end) {
      settle(in);
    } else if (!read_block(in)) {
      return false;
    }
  }
  return true;
}

ReadStatus no_more_text(TextInput& in) {
  if (in.error) return ReadStatus::error;
  in.eof = true;
  return ReadStatus::end;
}

}  // namespace

bool open_text_input(TextInput& in, fon::ByteSource src, FastPath scan) {
  in.src = src;
  start_decoding(in.decoding, src);
  in.scan = resolve_fast_path(scan);
  if (!in.buf.resize_zeroed(kSlack + kPage + kBlock + kReadableTail)) return false;
  // The raw bytes land at the start of a page, which the kernel copies to fastest (at some
  // offsets within a line three times slower; at others a few percent).
  const auto at = reinterpret_cast<std::uintptr_t>(in.buf.data()) + kSlack;
  in.raw_at = kSlack + static_cast<std::size_t>((kPage - at % kPage) % kPage);
  return true;
}

ReadStatus read_piece(TextInput& in, std::string_view& piece) {
  if (in.eof) return ReadStatus::end;
  if (in.error) return ReadStatus::error;
  if (in.pos == in.end && !refill(in)) return no_more_text(in);

  // A piece mostly stands whole in the text the block has made so far.
  if (in.end - in.pos < kMaxPiece && in.end < in.raw_end) settle(in);
  const char* text = in.buf.data() + in.pos;
  std::size_t avail = in.end - in.pos;
  const std::size_t limit = std::min(avail, kMaxPiece);
  if (const void* lf = std::memchr(text, '\n', limit)) {
    const auto n = static_cast<std::size_t>(static_cast<const char*>(lf) - text) + 1;
    piece = {text, n};
    in.pos += n;
    return ReadStatus::ok;
  }
  if (avail >= kMaxPiece) {
    piece = {text, kMaxPiece};
    in.pos += kMaxPiece;
    return ReadStatus::ok;
  }

  // The piece runs past the buffered text: gather it across blocks.
  std::size_t len = 0;
  while (true) {
    std::memcpy(in.piece + len, text, avail);
    len += avail;
    in.pos = in.end;
    if (!refill(in)) {
      piece = {in.piece, len};
      return no_more_text(in);
    }
    text = in.buf.data() + in.pos;
    avail = in.end - in.pos;
    const std::size_t room = kMaxPiece - len;
    const std::size_t n_limit = std::min(avail, room);
    const void* lf = std::memchr(text, '\n', n_limit);
    if (lf != nullptr || avail >= room) {
      const std::size_t n =
          lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) + 1 : room;
      std::memcpy(in.piece + len, text, n);
      in.pos += n;
      piece = {in.piece, len + n};
      return ReadStatus::ok;
    }
  }
}

ReadStatus peek_chars(TextInput& in, std::string_view& chars) {
  if (in.eof) return ReadStatus::end;
  if (in.error) return ReadStatus::error;
  if (in.pos == in.end && !refill(in)) return no_more_text(in);
  chars = {in.buf.data() + in.pos, in.end - in.pos};
  return ReadStatus::ok;
}

namespace {

const char* find_text(const char* first, const char* last, std::string_view key) {
  while (static_cast<std::size_t>(last - first) >= key.size()) {
    const auto* c = static_cast<const char*>(
        std::memchr(first, key[0], static_cast<std::size_t>(last - first) - key.size() + 1));
    if (c == nullptr) return nullptr;
    if (std::memcmp(c + 1, key.data() + 1, key.size() - 1) == 0) return c;
    first = c + 1;
  }
  return nullptr;
}

// Eight bytes at a time, since a long line is scanned back to its start.
const char* find_last_lf(const char* first, const char* last) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  while (last - first >= 8) {
    std::uint64_t word;
    std::memcpy(&word, last - 8, 8);
    const std::uint64_t x = word ^ (kOnes * '\n');
    if (((x - kOnes) & ~x & (kOnes * 0x80)) != 0) break;  // a line feed is among them
    last -= 8;
  }
  while (last > first) {
    if (*--last == '\n') return last;
  }
  return nullptr;
}

}  // namespace

bool find_in_buffer(TextInput& in, std::string_view key, std::string_view& after) {
  if (in.eof || in.error || key.empty() || key.size() > kMaxPiece) return false;
  const char* const base = in.buf.data();
  const char* const first = base + in.pos;
  const char* const last = base + in.end;
  // Pieces start at the current position, after every line feed, and every 254 characters
  // within a line.
  const char* line = first;
  const char* scanned = first;
  const char* from = first;
  while (const char* at = find_text(from, last, key)) {
    if (const char* lf = find_last_lf(scanned, at)) line = lf + 1;
    scanned = at;
    const char* piece = line + (static_cast<std::size_t>(at - line) / kMaxPiece) * kMaxPiece;
    const char* piece_limit = piece + kMaxPiece;
    if (at + key.size() > piece_limit) {
      // The key straddles two pieces and is in neither.
      from = at + 1;
      continue;
    }
    const char* text = at + key.size();
    const char* stop = std::min(piece_limit, last);
    const auto* lf =
        static_cast<const char*>(std::memchr(text, '\n', static_cast<std::size_t>(stop - text)));
    if (lf == nullptr && piece_limit > last) {
      // The piece runs past the buffered text: read_piece takes it from its start.
      in.pos = static_cast<std::size_t>(piece - base);
      return false;
    }
    const char* piece_end = lf != nullptr ? lf + 1 : piece_limit;
    after = {text, static_cast<std::size_t>(piece_end - text)};
    in.pos = static_cast<std::size_t>(piece_end - base);
    return true;
  }
  // No piece that lies wholly in the buffer holds the key: all of them are consumed, also those
  // of a line that goes on past the buffer, so no text is ever searched twice whatever its lines.
  if (const char* lf = find_last_lf(scanned, last)) line = lf + 1;
  const auto whole = (static_cast<std::size_t>(last - line) / kMaxPiece) * kMaxPiece;
  in.pos = static_cast<std::size_t>(line + whole - base);
  return false;
}

const char* find_ctrl_z_or_cr(const char* p, const char* last, FastPath scan) {
  return first_special(resolve_fast_path(scan), p, last);
}

ReadStatus read_char(TextInput& in, char& c) {
  std::string_view chars;
  const ReadStatus st = peek_chars(in, chars);
  if (st == ReadStatus::ok) {
    c = chars[0];
    consume(in, 1);
  }
  return st;
}

}  // namespace listing
