// Interrupts, the POSIX way (a thread waiting in sigwait) and the Windows way (the console's
// control handler, which Windows already calls on a thread of its own).
#include "platform/interrupt.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>

#include <thread>
#endif

namespace platform {

namespace {

void (*g_stop)(void*) = nullptr;
void* g_ctx = nullptr;

#ifdef _WIN32
BOOL WINAPI on_console_event(DWORD) {
  if (g_stop != nullptr) g_stop(g_ctx);
  return TRUE;
}
#endif

}  // namespace

void on_interrupt(void (*stop)(void* ctx), void* ctx) {
  g_stop = stop;
  g_ctx = ctx;
#ifdef _WIN32
  SetConsoleCtrlHandler(on_console_event, TRUE);
#else
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // Detached: the process ends with it still waiting when the server stops some other way.
  std::thread([set] {
    int signal = 0;
    if (sigwait(&set, &signal) == 0 && g_stop != nullptr) g_stop(g_ctx);
  }).detach();
#endif
}

}  // namespace platform
