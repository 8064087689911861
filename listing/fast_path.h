// Which code classifies listing text in bulk: the choice is made once per input, from what the
// CPU has, and tests and fuzzers force each one in turn.
#pragma once

namespace listing {

// Not at all (the exact, character-by-character reading only), eight characters at a time in
// plain code, with SSE2, with AVX2, or the best the CPU has.
enum class FastPath { off, plain, sse2, avx2, best };

// The path `best` stands for on this CPU; a path the CPU lacks falls back to the next below it.
FastPath resolve_fast_path(FastPath wanted);

}  // namespace listing
