// The bulk kernels a unit test runs one at a time, each as a test of its own. A kernel that this
// build or this CPU lacks would quietly fall back to the one below it, so its test is skipped
// instead, saying why.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "listing/fast_path.h"

namespace tests {

inline constexpr listing::FastPath kKernels[] = {listing::FastPath::plain, listing::FastPath::sse2,
                                                 listing::FastPath::avx2};

inline const char* kernel_text(listing::FastPath kernel) {
  switch (kernel) {
    case listing::FastPath::plain:
      return "plain";
    case listing::FastPath::sse2:
      return "sse2";
    case listing::FastPath::avx2:
      return "avx2";
    default:
      return "other";
  }
}

inline std::string kernel_name(const testing::TestParamInfo<listing::FastPath>& info) {
  return kernel_text(info.param);
}

class ByKernel : public testing::TestWithParam<listing::FastPath> {
 protected:
  void SetUp() override {
    const listing::FastPath kernel = GetParam();
    if (listing::resolve_fast_path(kernel) == kernel) return;
    if (listing::resolve_fast_path(listing::FastPath::sse2) != listing::FastPath::sse2) {
      GTEST_SKIP() << "this build has no SIMD kernels (GLYPH_SIMD is off, or the CPU is not "
                      "x86-64), so the plain kernel alone is tested";
    }
    GTEST_SKIP() << "this CPU has no AVX2 (or the system does not save its registers), so the "
                    "AVX2 kernel is not tested here";
  }
};

}  // namespace tests

namespace listing {
// Shown in the test's listing by name, not as bytes.
inline void PrintTo(FastPath kernel, std::ostream* out) {
  *out << tests::kernel_text(kernel);
}
}  // namespace listing
