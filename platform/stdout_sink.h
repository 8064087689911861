// The one buffer that the programs printing listings (glyphpeek, glyphkit's diff and extract)
// format their text into, handed to standard output in blocks sized for where it goes.
#pragma once

#include <cstddef>

#include "listing/text_sink.h"

namespace platform {

// Writes n bytes whole to standard output, or returns false.
using StdoutWrite = bool (*)(void* ctx, const char* data, std::size_t n);

// A sink over the process's one output buffer. Into a pipe, blocks of the pipe's size each go in
// one write, with no wake-up half way; a device (a terminal, /dev/null) gains nothing from large
// writes, so it gets smaller blocks that bring text to a terminal sooner. `write` defaults to
// handing the bytes on as they are.
listing::TextSink stdout_sink(StdoutWrite write = nullptr, void* ctx = nullptr);

}  // namespace platform
