// Where the SIMD kernels can be built: x86-64 with GCC or clang, whose per-function target
// attribute lets AVX2 code sit beside the SSE2 that every x86-64 CPU has. With GLYPH_NO_SIMD (the
// GLYPH_SIMD build option off) every file takes its portable code, as on any other CPU.
#pragma once

#if !defined(GLYPH_NO_SIMD) && (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__)
#define GLYPH_FAST_X86 1
#include <emmintrin.h>
#include <immintrin.h>
#endif
