// The text-mode input layer against a plain model of a C text stream: the input ends at the
// first Ctrl-Z, a carriage return directly before a line feed is dropped, a line piece is at
// most 254 characters up to and including a line feed, and a read that meets the end of the
// input sets the end-of-file indication and fails. The layer must agree with the model however
// the input arrives (whole, or in short reads) and however line and character reads interleave.
// The first byte of the input chooses the sequence of reads; the rest is the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "fuzz/listing_model.h"
#include "listing/fast_path.h"
#include "listing/text_input.h"

namespace {

using Model = fuzz::TextModel;

enum class Op { piece, character, chars };

Op op_at(std::uint8_t pattern, std::size_t step) {
  switch ((pattern >> (2 * (step % 4))) & 3u) {
    case 0:
    case 1:
      return Op::piece;
    case 2:
      return Op::character;
    default:
      return Op::chars;
  }
}

void check(std::uint8_t pattern, std::string_view raw, fon::ByteSource src,
           listing::FastPath scan = listing::FastPath::best) {
  listing::TextInput in;
  if (!listing::open_text_input(in, src, scan)) return;
  Model model(raw);
  for (std::size_t step = 0; !model.eof; ++step) {
    bool ok = false;
    listing::ReadStatus st = listing::ReadStatus::end;
    switch (op_at(pattern, step)) {
      case Op::piece: {
        std::string_view got;
        std::string_view want;
        st = listing::read_piece(in, got);
        ok = model.piece(want);
        FUZZ_CHECK(!ok || st != listing::ReadStatus::ok || got == want);
        break;
      }
      case Op::character: {
        char c = 0;
        st = listing::read_char(in, c);
        ok = model.more();
        FUZZ_CHECK(!ok || st != listing::ReadStatus::ok || c == model.text[model.pos++]);
        break;
      }
      case Op::chars: {
        // Bulk reading as the pixel reader does: look at what is buffered, use some of it.
        std::string_view chars;
        st = listing::peek_chars(in, chars);
        ok = model.more();
        if (ok && st == listing::ReadStatus::ok) {
          const std::size_t n = std::min(chars.size(), 1 + step * 37 % 300);
          FUZZ_CHECK(!chars.empty());
          FUZZ_CHECK(chars.substr(0, n) == std::string_view(model.text).substr(model.pos, n));
          listing::consume(in, n);
          model.pos += n;
        }
        break;
      }
    }
    FUZZ_CHECK((st == listing::ReadStatus::ok) == ok);
    FUZZ_CHECK(in.eof == model.eof);
  }
  // Once set, the indication stays set for every kind of read.
  std::string_view piece;
  char c = 0;
  FUZZ_CHECK(listing::read_piece(in, piece) == listing::ReadStatus::end);
  FUZZ_CHECK(listing::read_char(in, c) == listing::ReadStatus::end);
  FUZZ_CHECK(in.eof);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pattern = data[0];
  const std::string_view raw(reinterpret_cast<const char*>(data + 1), size - 1);
  // Each way of searching a block for Ctrl-Z and carriage returns.
  for (const auto scan :
       {listing::FastPath::plain, listing::FastPath::sse2, listing::FastPath::avx2}) {
    fon::MemoryReader whole{{data + 1, size - 1}};
    check(pattern, raw, fon::memory_source(whole), scan);
  }
  // The same text in short reads, with and without a size hint.
  for (std::size_t skew = 0; skew < 2; ++skew) {
    fuzz::ChoppedReader chopped{{data + 1, size - 1}};
    chopped.reads = skew * 4;
    fon::ByteSource src = fuzz::chopped_source(chopped);
    src.read = fuzz::chopped_read;
    src.size_hint = skew == 0 ? size - 1 : fon::kUnknownSize;
    check(pattern, raw, src);
  }
  return 0;
}
