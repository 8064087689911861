// The output buffer for listings.
#include "platform/stdout_sink.h"

#include "platform/files.h"

namespace platform {

namespace {

alignas(64) char g_out_storage[1 << 20];

// The pages of the buffer a device's blocks never touch cost no faults.
constexpr std::size_t kDeviceBlock = 128 * 1024;

bool write_bytes(void*, const char* data, std::size_t n) {
  return write_stdout(data, n);
}

}  // namespace

listing::TextSink stdout_sink(StdoutWrite write, void* ctx) {
  std::size_t block = grow_stdout_pipe();
  if (block == 0 || block > sizeof g_out_storage) {
    block = stdout_is_device() ? kDeviceBlock : sizeof g_out_storage;
  }
  return listing::TextSink{
      {g_out_storage, block}, 0, true, ctx, write != nullptr ? write : write_bytes};
}

}  // namespace platform
