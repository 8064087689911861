// Ctrl-C and the system's requests to end, turned into a call on a thread of its own, so a
// program can stop what it serves cleanly instead of dying part-way.
#pragma once

namespace platform {

// From now on the first Ctrl-C (or SIGTERM, SIGHUP; on Windows the console's close events) calls
// stop(ctx) on another thread instead of ending the process. Call it before starting any thread,
// so that on POSIX systems every thread leaves those signals to the one waiting for them.
void on_interrupt(void (*stop)(void* ctx), void* ctx);

}  // namespace platform
