// The program's signal policy, all of it: the line layer's default for any
// program that opens lines, and the door's, which the door installs at start.
// Every handler makes only async-signal-safe calls; whatever ends the process
// from a handler goes through LastPath, which restores every registered line
// and terminal first.
#include "serial/signals.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "serial/line_registry.hpp"

namespace hw {
namespace {

constexpr int kSlots = 16;

struct Slot {
  std::atomic<bool> used{false};
  int fd = -1;
  bool hasTio = false;
  termios tio{};
  int fileFlags = 0;
  const char* resetBytes = nullptr;
};

Slot g_slots[kSlots];

enum class Policy { kNone, kLine, kDoor };
Policy g_policy = Policy::kNone;

volatile std::sig_atomic_t g_hangup = 0;
volatile std::sig_atomic_t g_termination = 0;
volatile std::sig_atomic_t g_endCall = 0;
unsigned g_graceSeconds = 0;
// The wake pipe, made when the door first waits: after start-up has taken stock
// of the descriptors it was given and the drop file has named its handle, so it
// takes no number a BBS may hand over. A signal before then is seen by the
// first wait's look at the flags.
volatile int g_wake[2] = {-1, -1};

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kLineFatalSignals[] = {SIGTERM, SIGINT, SIGQUIT, SIGSEGV,
                                     SIGBUS,  SIGFPE, SIGILL,  SIGABRT};
struct sigaction g_previous[NSIG];

void Wake() {
  const int fd = g_wake[1];
  if (fd < 0) return;
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(fd, &byte, 1);  // a full pipe is awake already
  errno = saved;
}

// Everything back as found, then the signal's own end: the default action, or
// 128 + sig should the signal be held off.
[[noreturn]] void LastPath(int sig) {
  RestoreAllLines();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void OnHangup(int) { g_hangup = 1; }

// A handler that was there before ours (a sanitizer's) runs instead of the last
// path; if it returns, the program goes on and its own exit path restores.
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
  LastPath(sig);
}

// SIGTERM and SIGHUP are how a BBS ends a door (Synchronet sends SIGHUP, then
// SIGTERM, then SIGKILL): the line counts as gone from here on, and the call
// ends as when the carrier drops. A second one changes nothing.
void OnEndCall(int sig) {
  if (g_endCall == 0) g_endCall = sig;
  g_hangup = 1;
  Wake();
}

// The first stop asks the main flow to end the call (it restores everything
// on its way out) and starts the grace alarm; a second one, or the alarm,
// takes the last path here.
void OnStop(int sig) {
  if (g_termination == 0 && sig != SIGALRM) {
    g_termination = sig;
    alarm(g_graceSeconds);
    Wake();
    return;
  }
  LastPath(g_termination != 0 ? g_termination : sig);
}

void Handle(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

bool IsIgnored(const struct sigaction& sa) {
  return !(sa.sa_flags & SA_SIGINFO) && sa.sa_handler == SIG_IGN;
}

// The fatal signals keep a handler found before ours to run in its place; one
// that is ignored stays ignored. Ours goes in in the same call that reports the
// one before, and the rare ignored one is put back after: one system call a
// signal. A signal another process sends (a nohup'd program ignores SIGINT) is
// looked at first, so that ours never runs for it even for that moment.
void HandleFatal(int sig) {
  const bool sentByOthers = sig == SIGTERM || sig == SIGINT || sig == SIGQUIT;
  struct sigaction prev {};
  if (sentByOthers && (sigaction(sig, nullptr, &prev) != 0 || IsIgnored(prev))) return;
  struct sigaction fatal {};
  sigemptyset(&fatal.sa_mask);
  fatal.sa_sigaction = OnFatal;
  fatal.sa_flags = SA_SIGINFO;
  if (sigaction(sig, &fatal, &prev) != 0) return;
  if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction == OnFatal) return;  // ours already
  if (IsIgnored(prev)) {
    sigaction(sig, &prev, nullptr);
    return;
  }
  g_previous[sig] = prev;
}

void RestoreAtExit() { RestoreAllLines(); }

}  // namespace

int RegisterLine(int fd, const termios* tio, int fileFlags, const char* resetBytes) {
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = g_slots[i];
    if (s.used.load(std::memory_order_acquire)) continue;
    s.fd = fd;
    s.hasTio = tio != nullptr;
    if (tio) s.tio = *tio;
    s.fileFlags = fileFlags;
    s.resetBytes = resetBytes;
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
    if (s.resetBytes) {
      [[maybe_unused]] ssize_t n = write(s.fd, s.resetBytes, strlen(s.resetBytes));
    }
  }
}

void InstallLineSignals() {
  if (g_policy != Policy::kNone) return;
  g_policy = Policy::kLine;
  Handle(SIGHUP, OnHangup, SA_RESTART);
  Handle(SIGPIPE, SIG_IGN, 0);
  for (int sig : kLineFatalSignals) HandleFatal(sig);
  std::atexit(RestoreAtExit);
}

void InstallDoorSignals(unsigned graceSeconds) {
  if (g_policy == Policy::kDoor) return;
  const bool first = g_policy == Policy::kNone;
  g_policy = Policy::kDoor;
  g_graceSeconds = graceSeconds;
  // No SA_RESTART: a wait in poll() returns at once, and the wake byte keeps
  // one that was about to start from sleeping.
  for (int sig : {SIGTERM, SIGHUP}) Handle(sig, OnEndCall, 0);
  for (int sig : {SIGINT, SIGQUIT, SIGALRM}) Handle(sig, OnStop, 0);
  Handle(SIGPIPE, SIG_IGN, 0);
  for (int sig : kCrashSignals) HandleFatal(sig);
  if (first) std::atexit(RestoreAtExit);
}

bool HangupSignalled() { return g_hangup != 0; }

void MarkLineHungUp() { g_hangup = 1; }

int TerminationSignal() { return g_termination; }

int EndCallSignal() { return g_endCall; }

bool CallEndSignalled() { return g_termination != 0 || g_endCall != 0; }

int SignalWakeFd() {
  if (g_policy == Policy::kDoor && g_wake[0] < 0) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
      g_wake[0] = ends[0];
      g_wake[1] = ends[1];
    }
  }
  return g_wake[0];
}

void TakeSignalWake() {
  if (g_wake[0] < 0) return;
  char buf[64];
  while (read(g_wake[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace hw
