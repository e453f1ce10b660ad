// Signals around the caller's line: SIGHUP raises the carrier flag, SIGPIPE is
// ignored, and a fatal signal puts every open line back as it was found before
// the signal takes its course. Handlers do nothing but async-signal-safe calls.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "serial/line_registry.hpp"
#include "serial/serial.hpp"

namespace hw {
namespace {

constexpr int kSlots = 16;

struct Slot {
  std::atomic<bool> used{false};
  int fd = -1;
  bool hasTio = false;
  termios tio{};
  int fileFlags = 0;
};

Slot g_slots[kSlots];
volatile std::sig_atomic_t g_hangup = 0;

constexpr int kFatalSignals[] = {SIGTERM, SIGINT, SIGQUIT, SIGSEGV,
                                 SIGBUS,  SIGFPE, SIGILL,  SIGABRT};
struct sigaction g_previous[NSIG];

void OnHangup(int) { g_hangup = 1; }

// A handler that was there before ours runs instead of the default action; if it
// returns, the program goes on and its own exit path closes the line.
void OnFatal(int sig, siginfo_t* info, void* context) {
  const struct sigaction& prev = g_previous[sig];
  if (prev.sa_flags & SA_SIGINFO) {
    if (prev.sa_sigaction) {
      prev.sa_sigaction(sig, info, context);
      return;
    }
  } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
    prev.sa_handler(sig);
    return;
  }
  RestoreAllLines();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);  // delivered with the default action once this handler returns
}

void RestoreAtExit() { RestoreAllLines(); }

}  // namespace

int RegisterLine(int fd, const termios* tio, int fileFlags) {
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = g_slots[i];
    if (s.used.load(std::memory_order_acquire)) continue;
    s.fd = fd;
    s.hasTio = tio != nullptr;
    if (tio) s.tio = *tio;
    s.fileFlags = fileFlags;
    s.used.store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void UnregisterLine(int slot) {
  if (slot >= 0 && slot < kSlots) g_slots[slot].used.store(false, std::memory_order_release);
}

void RestoreAllLines() {
  for (Slot& s : g_slots) {
    if (!s.used.load(std::memory_order_acquire)) continue;
    if (s.hasTio) tcsetattr(s.fd, TCSANOW, &s.tio);
    fcntl(s.fd, F_SETFL, s.fileFlags);
  }
}

void InstallLineSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;

  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnHangup;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &sa, nullptr);
  sa.sa_handler = SIG_IGN;
  sa.sa_flags = 0;
  sigaction(SIGPIPE, &sa, nullptr);

  for (int sig : kFatalSignals) {
    struct sigaction prev {};
    sigaction(sig, nullptr, &prev);
    if (!(prev.sa_flags & SA_SIGINFO) && prev.sa_handler == SIG_IGN) continue;  // stays ignored
    g_previous[sig] = prev;
    struct sigaction fatal {};
    sigemptyset(&fatal.sa_mask);
    fatal.sa_sigaction = OnFatal;
    fatal.sa_flags = SA_SIGINFO;
    sigaction(sig, &fatal, nullptr);
  }
  std::atexit(RestoreAtExit);
}

bool HangupSignalled() { return g_hangup != 0; }

void MarkLineHungUp() { g_hangup = 1; }

}  // namespace hw
