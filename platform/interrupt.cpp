// Interrupts, the POSIX way (a thread waiting in sigwait) and the Windows way (the console's
// control handler, which Windows already calls on a thread of its own).
#include "platform/interrupt.h"

#ifdef _WIN32
#include <windows.h>

#include <thread>

#include "platform/exec.h"
#else
#include <signal.h>

#include <thread>
#endif

namespace platform {

namespace {

void (*g_stop)(void*) = nullptr;
void* g_ctx = nullptr;

#ifdef _WIN32
BOOL WINAPI on_console_event(DWORD event) {
  if (g_stop != nullptr) g_stop(g_ctx);
  // On closing or logging off the system ends the process as soon as this returns: held here,
  // the program finishes what it was doing and ends by itself, within the seconds it is given.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
  return TRUE;
}
#endif

}  // namespace

void on_interrupt(void (*stop)(void* ctx), void* ctx) {
  g_stop = stop;
  g_ctx = ctx;
#ifdef _WIN32
  SetConsoleCtrlHandler(on_console_event, TRUE);
  // Started by glyphkit (hand_over), which passes its console events on through this event.
  const HANDLE passed_on =
      OpenEventW(SYNCHRONIZE, FALSE, child_stop_event_name(GetCurrentProcessId()).c_str());
  if (passed_on != nullptr) {
    std::thread([passed_on] {
      if (WaitForSingleObject(passed_on, INFINITE) == WAIT_OBJECT_0 && g_stop != nullptr) {
        g_stop(g_ctx);
      }
    }).detach();
  }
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
