#pragma once
// The program's signals, all handled in one place (signals.cpp): which ones end
// the call, which ask the program to stop, and the last path that puts every
// line and terminal back as it was found before the process ends. Handlers make
// only async-signal-safe calls; the door acts on what they note at its step
// boundaries, and its waits wake at once through SignalWakeFd.
namespace hw {

// What a program that opens lines gets (Serial::Open installs it): SIGHUP raises
// the carrier flag, SIGPIPE is ignored (EPIPE is seen from write), and the fatal
// signals (SIGTERM, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// put every registered line back before they take their course; a handler that
// was there before runs instead. RestoreAllLines also runs at exit. Does nothing
// once a policy is installed.
void InstallLineSignals();

// The door's: SIGTERM and SIGHUP end the call as a hang-up does (the drop file
// is written back); SIGINT and SIGQUIT ask the main flow to stop. A second
// stop, or no end within graceSeconds of the first, takes the last path: every
// registered line and terminal restored, then the signal's own end. The fatal
// signals take the last path at once. Installed before anything is opened.
void InstallDoorSignals(unsigned graceSeconds);

// True once SIGHUP (or a signal that ends the call) arrived.
bool HangupSignalled();
// Raises the same flag from elsewhere; safe in a signal handler.
void MarkLineHungUp();
// The signal (SIGINT, SIGQUIT) that asked the door to stop, 0 while none has.
int TerminationSignal();
// The signal (SIGTERM, SIGHUP) by which the BBS ended the call, 0 while none has.
int EndCallSignal();
// True once either of the two above has come: no wait of the door waits then.
bool CallEndSignalled();

// A descriptor that turns readable when one of the signals above arrives, for
// the door's one poll (-1 without the door's policy; made at the first call),
// and the draining of it. Look at CallEndSignalled after taking it.
int SignalWakeFd();
void TakeSignalWake();

// Puts every registered line's terminal settings and descriptor flags back as
// they were found, and writes the reset bytes a terminal was registered with.
// Async-signal-safe; the lines stay registered (Close releases them).
void RestoreAllLines();

}  // namespace hw
