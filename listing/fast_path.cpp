// Which bulk code the CPU can run: SSE2 on every x86-64 CPU, AVX2 where the CPU and the system
// have it, and plain code everywhere else.
#include "listing/fast_path.h"

#include "listing/simd.h"
#ifdef GLYPH_FAST_X86
#include <cpuid.h>
#endif

namespace listing {

#ifdef GLYPH_FAST_X86
namespace {

bool cpu_has_avx2() {
#if defined(__GNUC__)
  unsigned a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  // The system must save the wide registers (OSXSAVE, then XCR0's SSE and AVX state bits).
  if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
  unsigned xcr0_lo, xcr0_hi;
  __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
  if ((xcr0_lo & 6) != 6) return false;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return (b & bit_AVX2) != 0;
#else
  return false;
#endif
}

}  // namespace
#endif

FastPath resolve_fast_path(FastPath wanted) {
#ifdef GLYPH_FAST_X86
  if (wanted == FastPath::best) wanted = FastPath::avx2;
  if (wanted == FastPath::avx2 && !cpu_has_avx2()) wanted = FastPath::sse2;
  return wanted;
#else
  return wanted == FastPath::off ? FastPath::off : FastPath::plain;
#endif
}

}  // namespace listing
