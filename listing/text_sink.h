// A large output buffer that the listing is formatted into by hand and handed on in big blocks.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

namespace listing {

struct TextSink {
  std::span<char> storage;
  std::size_t len = 0;
  // False once a write failed; from then on output is dropped and writers stop early.
  bool ok = true;
  void* ctx = nullptr;
  // Writes n bytes whole, or returns false.
  bool (*write)(void* ctx, const char* data, std::size_t n) = nullptr;
};

// Hands the buffered text on; returns the sink's state.
inline bool sink_flush(TextSink& s) {
  if (s.len != 0 && s.ok) s.ok = s.write(s.ctx, s.storage.data(), s.len);
  s.len = 0;
  return s.ok;
}

inline std::size_t sink_free(const TextSink& s) {
  return s.storage.size() - s.len;
}

// Returns where at least n more bytes can be written (n well below the storage size); the caller
// advances len by what it wrote.
inline char* sink_room(TextSink& s, std::size_t n) {
  if (sink_free(s) < n) sink_flush(s);
  return s.storage.data() + s.len;
}

inline void sink_put(TextSink& s, std::string_view text) {
  while (!text.empty()) {
    if (sink_free(s) == 0) sink_flush(s);
    const std::size_t n = text.size() < sink_free(s) ? text.size() : sink_free(s);
    std::memcpy(s.storage.data() + s.len, text.data(), n);
    s.len += n;
    text.remove_prefix(n);
  }
}

}  // namespace listing
