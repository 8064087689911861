// An owned, growable array of trivially copyable items that reports allocation failure by its
// return value instead of throwing, so every caller can map it to its own message.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

namespace fon {

template <class T>
struct Buffer {
  static_assert(std::is_trivially_copyable_v<T>);

  T* ptr = nullptr;
  std::size_t len = 0;
  std::size_t cap = 0;

  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  Buffer(Buffer&& other) noexcept
      : ptr(std::exchange(other.ptr, nullptr)),
        len(std::exchange(other.len, 0)),
        cap(std::exchange(other.cap, 0)) {}
  Buffer& operator=(Buffer&& other) noexcept {
    std::swap(ptr, other.ptr);
    std::swap(len, other.len);
    std::swap(cap, other.cap);
    return *this;
  }
  ~Buffer() { std::free(ptr); }

  std::size_t size() const { return len; }
  bool empty() const { return len == 0; }
  T* data() { return ptr; }
  const T* data() const { return ptr; }
  T& operator[](std::size_t i) { return ptr[i]; }
  const T& operator[](std::size_t i) const { return ptr[i]; }
  std::span<T> span() { return {ptr, len}; }
  std::span<const T> span() const { return {ptr, len}; }

  // Sets the capacity to exactly n items (never below the size).
  bool reserve_exact(std::size_t n) {
    if (n <= cap) return true;
    if (n > SIZE_MAX / sizeof(T)) return false;
    // realloc lets large blocks grow by remapping pages instead of copying them, which keeps the
    // peak memory of a growing block near its final size.
    void* grown = std::realloc(ptr, n * sizeof(T));
    if (grown == nullptr) return false;
    ptr = static_cast<T*>(grown);
    cap = n;
    return true;
  }

  // Makes room for at least n items, growing geometrically so appends stay amortised linear, but
  // never beyond limit items when the final size is known.
  bool reserve(std::size_t n, std::size_t limit = SIZE_MAX) {
    if (n <= cap) return true;
    std::size_t next = cap < 64 ? 64 : cap + cap / 2;
    if (next > limit) next = limit;
    return reserve_exact(next > n ? next : n);
  }

  // Resizes to n items; new items are zero.
  bool resize_zeroed(std::size_t n) {
    if (n > len) {
      if (!reserve(n)) return false;
      std::memset(static_cast<void*>(ptr + len), 0, (n - len) * sizeof(T));
    }
    len = n;
    return true;
  }

  // Resizes to at least n items, leaving the new ones as they are: for a caller that writes every
  // one of them before anything reads them.
  bool grow_for_overwrite(std::size_t n) {
    if (n > len) {
      if (!reserve(n)) return false;
      len = n;
    }
    return true;
  }

  bool push_back(const T& item) {
    if (len == cap && !reserve(len + 1)) return false;
    ptr[len++] = item;
    return true;
  }
};

}  // namespace fon
