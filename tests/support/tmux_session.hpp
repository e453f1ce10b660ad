#pragma once
// A program run in a tmux pane of a private tmux server, for tests that look at
// the sysop's console from outside: keys go in with send-keys, the screen comes
// back through capture-pane.
//
// Every session has its own server (a socket in its own temporary folder), so
// tests running in parallel never meet. tmux is always run through fork/exec
// with an argument vector; the one shell is the pane's, running the program with
// every argument quoted and then recording its exit status in a file (tmux does
// not always report #{pane_dead_status}). The pane's shell stays after the
// program ends, so what it left can still be captured.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace hwtest {

// Long enough for a loaded host; waits end as soon as what they wait for is there.
inline constexpr std::chrono::milliseconds kTmuxPatience{30000};

bool TmuxInstalled();

// In a test body or SetUp: skips the test when there is no tmux to run it in.
#define HW_SKIP_WITHOUT_TMUX() \
  if (!::hwtest::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed"

// text in single quotes for sh, inner single quotes escaped.
std::string ShellQuote(const std::string& text);

// Runs a program (no shell) to its end: its standard output, and its exit status
// (-1 when it could not be started or did not exit normally) in *status.
// Standard input and standard error are /dev/null.
std::string RunProgram(const std::vector<std::string>& argv, int* status = nullptr);

struct TmuxOptions {
  std::vector<std::string> command{};  // program and arguments, run as they are
  std::string workDir{};               // the pane's current directory ("" = ours)
  std::vector<std::string> env{};      // NAME=value for the program (LANG=C.UTF-8 is always set)
  int cols = 80;
  int rows = 25;
  // Shell commands (test text, not data) run in the pane after the program has
  // ended and its status has been recorded.
  std::string afterwards{};
};

class TmuxSession {
 public:
  explicit TmuxSession(TmuxOptions options);
  ~TmuxSession();  // kill-server on this session's own socket
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool Started() const { return started_; }

  // Named keys ("Enter", "F8", "Up", "M-x") or single characters, in order.
  void SendKeys(const std::vector<std::string>& keys);
  // Text typed as it is (send-keys -l).
  void SendText(const std::string& text);

  // The pane as text, one line per row; with attributes, as capture-pane -e
  // gives it (SGR sequences before the cells they colour).
  std::string Capture(bool attributes = false);
  // Rows 1 to rows() of the pane (index 0 is row 1), padded to the pane height.
  std::vector<std::string> Rows();
  std::string Row(int row);  // 1-based, trailing blanks removed
  // `len` characters from (row, col), 1-based; the row is padded with blanks.
  std::string Text(int row, int col, size_t len);

  // Polls capture-pane until text appears anywhere / in the row (1-based), or
  // patience runs out; the failure shows the last capture.
  testing::AssertionResult WaitForText(const std::string& text,
                                       std::chrono::milliseconds patience = kTmuxPatience);
  testing::AssertionResult WaitForText(int row, const std::string& text,
                                       std::chrono::milliseconds patience = kTmuxPatience);
  // Polls until text is nowhere on the pane.
  testing::AssertionResult WaitForTextGone(const std::string& text,
                                           std::chrono::milliseconds patience = kTmuxPatience);

  // The program's exit status once it has ended (128 + the signal that ended it).
  std::optional<int> ExitCode() const;
  std::optional<int> WaitForExit(std::chrono::milliseconds patience = kTmuxPatience);
  // The program's process: the child of the pane's shell (-1 when gone).
  pid_t ProgramPid();

  // Any other tmux command on this session's server; its standard output.
  std::string Tmux(std::vector<std::string> args);

 private:
  std::vector<std::string> Client() const;
  std::string PaneScript(const TmuxOptions& options) const;

  TempDir own_{false};  // the server's socket and the exit-status file
  std::string socket_;
  std::string exitFile_;
  int rows_;
  bool started_ = false;
};

// Polls done() with short sleeps until it holds or patience runs out.
bool PollUntil(const std::function<bool()>& done,
               std::chrono::milliseconds patience = kTmuxPatience);

}  // namespace hwtest
