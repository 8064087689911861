// Reads bytes as a .po file. Strings must begin and end in pairs, their characters come in the
// order of the file, and a failure must name a place in the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/strings/po.h"
#include "kit/strings/utf8_stream.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct Events {
  bool open = false;
  std::uint64_t begun = 0;
  std::uint64_t ended = 0;
  kit::TextPlace last{0, 0};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Events ev;
  kit::PoSink sink;
  sink.ctx = &ev;
  sink.begin = [](void* ctx, std::uint64_t) {
    auto& e = *static_cast<Events*>(ctx);
    check(!e.open);
    e.open = true;
    ++e.begun;
  };
  sink.put = [](void* ctx, char32_t, const kit::TextPlace& at) {
    auto& e = *static_cast<Events*>(ctx);
    check(e.open);
    check(at.line > e.last.line || (at.line == e.last.line && at.column > e.last.column));
    e.last = at;
  };
  sink.end = [](void* ctx) {
    auto& e = *static_cast<Events*>(ctx);
    check(e.open);
    e.open = false;
    ++e.ended;
  };
  kit::Utf8Stream s;
  kit::PoReader reader;
  const bool text = kit::feed_utf8(s, {reinterpret_cast<const char*>(data), size},
                                   [&](char32_t c, const kit::TextPlace& at) {
                                     static_cast<void>(kit::po_put(reader, c, at, sink));
                                   });
  if (!text) return 0;
  const bool ok = kit::po_end(reader, s.at, sink);
  if (ok) {
    check(!ev.open && ev.begun == ev.ended);
  } else {
    check(reader.error != kit::PoError::none && reader.error_at.line >= 1 &&
          reader.error_at.line <= s.at.line + 1);
  }
  return 0;
}
