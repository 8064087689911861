// Text-mode reading of a listing, done by the program itself so it behaves the same on every
// system: the input ends at the first Ctrl-Z (0x1A), a carriage return directly before a line
// feed is dropped, and the text is read in line pieces of at most 254 characters or character by
// character from one shared position. The input is pulled in large blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fonfile/buffer.h"
#include "fonfile/byte_source.h"
#include "listing/fast_path.h"
#include "listing/text_encoding.h"

namespace listing {

enum class ReadStatus {
  ok,
  end,    // the end-of-file indication is set
  error,  // the source failed for another reason
};

inline constexpr std::size_t kMaxPiece = 254;

// Bytes of the buffer that are always readable after the raw input, so that a 16-character load
// that starts inside the text may run past its end.
inline constexpr std::size_t kReadableTail = 16;

struct TextInput {
  fon::ByteSource src;
  // The source read as UTF-8 text: a byte-order mark skipped, UTF-16 decoded.
  DecodingSource decoding;
  fon::Buffer<char> buf;
  // The text not yet read is buf[pos, end). After it, buf[end, raw_end) is raw input that has not
  // been searched for Ctrl-Z and carriage returns yet: the exact reader's calls make it text a
  // stretch at a time, and the fast path reads it directly, taking only what holds neither. At
  // least kReadableTail bytes of buf follow raw_end.
  std::size_t pos = 0;
  std::size_t end = 0;
  std::size_t raw_end = 0;
  // How much raw input the exact reader's next need makes text.
  std::size_t stretch = 0;
  // Where in buf each block of raw input is read to.
  std::size_t raw_at = 0;
  // Set by the first read that finds no more text, and kept from then on.
  bool eof = false;
  bool error = false;
  // How each block is searched for Ctrl-Z and carriage returns (resolved; `off` is plain).
  FastPath scan = FastPath::plain;
  // The raw input has ended, or a Ctrl-Z ended it early.
  bool source_done = false;
  // A carriage return that ended a raw block; whether a line feed follows is decided by the next.
  bool held_cr = false;
  // A line piece that spans two blocks is gathered here.
  char piece[kMaxPiece];
  // The text of the blocks before this one, and where this block's text starts in buf; kept for
  // error messages, which name the place of a failure.
  std::uint64_t text_before = 0;
  std::size_t block_first = 0;
};

// How many characters of text have been read: the position of the next one.
inline std::uint64_t text_position(const TextInput& in) {
  return in.text_before + (in.pos - in.block_first);
}

// Prepares reading from src; false when the read buffer cannot be allocated. `scan` chooses the
// code that searches each block, the same text whichever it is.
bool open_text_input(TextInput& in, fon::ByteSource src, FastPath scan = FastPath::best);

// Reads the next line piece: up to and including a line feed, at most 254 characters. A piece
// during whose reading the input ends reports `end` (with the indication set), like the C
// library's line reads tested with their end-of-file flag. The view lasts until the next read.
ReadStatus read_piece(TextInput& in, std::string_view& piece);

// The text that is buffered now, at least one character when the status is ok; what is used of
// it is passed to consume(). Reading this way is reading characters one at a time, in bulk.
ReadStatus peek_chars(TextInput& in, std::string_view& chars);
inline void consume(TextInput& in, std::size_t n) {
  in.pos += n;
}

ReadStatus read_char(TextInput& in, char& c);

// The first Ctrl-Z or carriage return in [p, last), or last: the search each block gets, for
// callers that look at a whole text the same way.
const char* find_ctrl_z_or_cr(const char* p, const char* last, FastPath scan = FastPath::best);

// Looks for key in the line pieces that lie wholly in the buffered text, cut exactly as
// read_piece would cut them, so a search need not read them one by one. On success the piece
// that holds the key is consumed and `after` is its text after the key. Otherwise the pieces
// passed over are consumed, and the caller goes on with read_piece, which refills the buffer.
bool find_in_buffer(TextInput& in, std::string_view key, std::string_view& after);

}  // namespace listing
