#include "support/tmux_session.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/clock.hpp"

namespace hwtest {
namespace {

constexpr int kPollStepMs = 50;
constexpr const char* kTarget = "main";

// In the child: stdin and stderr from/to /dev/null, stdout to `out` (or
// /dev/null), every other descriptor closed, then the program. Only system calls
// here: the test may have other threads.
[[noreturn]] void ExecChild(char* const* argv, int out) {
  // A session of its own: nothing a test runs can reach the terminal the suite
  // runs in (the programs in the panes have the panes as theirs).
  setsid();
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDIN_FILENO);
  dup2(out >= 0 ? out : null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  // Nothing of ours reaches tmux: a server it starts would keep it open.
  close_range(3, ~0U, 0);
  execvp(argv[0], argv);
  _exit(127);
}

int WaitStatus(pid_t pid) {
  int st = 0;
  while (waitpid(pid, &st, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// With captureOutput false the program's output goes to /dev/null: a command that
// starts a tmux server must get no pipe, since the server would hold its write
// end for as long as it runs.
std::string Run(const std::vector<std::string>& argv, bool captureOutput, int* status) {
  int out[2] = {-1, -1};
  if (captureOutput && pipe2(out, O_CLOEXEC) != 0) {
    if (status) *status = -1;
    return {};
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) ExecChild(args.data(), out[1]);
  if (out[1] >= 0) close(out[1]);
  std::string text;
  if (pid > 0 && captureOutput) {
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
      if (n > 0) {
        text.append(buf, static_cast<size_t>(n));
      } else if (errno != EINTR) {
        break;
      }
    }
  }
  if (out[0] >= 0) close(out[0]);
  const int st = pid > 0 ? WaitStatus(pid) : -1;
  if (status) *status = st;
  return text;
}

std::vector<std::string> SplitRows(const std::string& text, size_t rows) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; out.size() < rows && std::getline(in, line);) out.push_back(line);
  out.resize(rows);
  return out;
}

std::string RightTrimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds patience) {
  hw::RealClock clock;
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    clock.Wait({}, kPollStepMs);
  }
}

bool TmuxInstalled() {
  int status = -1;
  Run({"tmux", "-V"}, false, &status);
  return status == 0;
}

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string RunProgram(const std::vector<std::string>& argv, int* status) {
  return Run(argv, true, status);
}

TmuxSession::TmuxSession(TmuxOptions options)
    : socket_(own_.File("tmux.sock")), exitFile_(own_.File("exit-status")), rows_(options.rows) {
  std::vector<std::string> argv = Client();
  argv.insert(argv.end(), {"-f", "/dev/null"});
  // The server's options, then the session, in one call: the pane stays when the
  // program ends, and the terminal type does not depend on the tmux version.
  const std::vector<std::vector<std::string>> setup = {
      {"start-server"},
      {"set-option", "-g", "remain-on-exit", "on"},
      {"set-option", "-g", "default-terminal", "screen"},
      {"set-option", "-g", "status", "off"},
  };
  for (const auto& command : setup) {
    argv.insert(argv.end(), command.begin(), command.end());
    argv.push_back(";");
  }
  argv.insert(argv.end(), {"new-session", "-d", "-s", kTarget, "-x", std::to_string(options.cols),
                           "-y", std::to_string(options.rows), "-e", "LANG=C.UTF-8"});
  if (!options.workDir.empty()) argv.insert(argv.end(), {"-c", options.workDir});
  for (const auto& e : options.env) argv.insert(argv.end(), {"-e", e});
  argv.insert(argv.end(), {"sh", "-c", PaneScript(options)});
  int status = -1;
  Run(argv, false, &status);
  started_ = status == 0;
}

TmuxSession::~TmuxSession() {
  std::vector<std::string> argv = Client();
  argv.push_back("kill-server");
  Run(argv, false, nullptr);
}

std::vector<std::string> TmuxSession::Client() const { return {"tmux", "-u", "-S", socket_}; }

// "'prog' 'arg' ...; status=$?; echo $status > tmp && mv tmp file; afterwards;
// exec sleep": the status file appears whole, once the program has ended.
std::string TmuxSession::PaneScript(const TmuxOptions& options) const {
  std::string script;
  for (const auto& word : options.command) script += ShellQuote(word) + " ";
  const std::string partial = exitFile_ + ".part";
  script += "; status=$?; echo $status > " + ShellQuote(partial) + " && mv " + ShellQuote(partial) +
            " " + ShellQuote(exitFile_);
  // What runs afterwards still sees the program's status as $?.
  if (!options.afterwards.empty()) script += "; (exit $status); " + options.afterwards;
  // The shell then waits for kill-server: when a pane dies, tmux may push what it
  // showed out of sight, and the last screen is what the tests look at.
  script += "; exec sleep 86400";
  return script;
}

std::string TmuxSession::Tmux(std::vector<std::string> args) {
  std::vector<std::string> argv = Client();
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, true, nullptr);
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", kTarget};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void TmuxSession::SendText(const std::string& text) {
  Tmux({"send-keys", "-t", kTarget, "-l", text});
}

std::string TmuxSession::Capture(bool attributes) {
  if (attributes) return Tmux({"capture-pane", "-p", "-e", "-t", kTarget});
  return Tmux({"capture-pane", "-p", "-t", kTarget});
}

std::vector<std::string> TmuxSession::Rows() {
  return SplitRows(Capture(), static_cast<size_t>(rows_));
}

std::string TmuxSession::Row(int row) {
  if (row < 1 || row > rows_) return {};
  return RightTrimmed(Rows()[static_cast<size_t>(row - 1)]);
}

// Columns count characters, not bytes: the pane's text is UTF-8.
std::string TmuxSession::Text(int row, int col, size_t len) {
  const std::string line = Row(row);
  std::string out;
  size_t column = 1;
  for (size_t i = 0; i < line.size();) {
    size_t n = 1;
    while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
    if (column >= static_cast<size_t>(col) && column < col + len) out += line.substr(i, n);
    i += n;
    ++column;
  }
  while (column < col + len) {
    if (column >= static_cast<size_t>(col)) out += ' ';
    ++column;
  }
  return out;
}

testing::AssertionResult TmuxSession::WaitForText(const std::string& text,
                                                  std::chrono::milliseconds patience) {
  std::string last;
  if (PollUntil([&] { return (last = Capture()).find(text) != std::string::npos; }, patience)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "\"" << text << "\" never showed; the pane:\n" << last;
}

testing::AssertionResult TmuxSession::WaitForText(int row, const std::string& text,
                                                  std::chrono::milliseconds patience) {
  std::string last;
  const auto shown = [&] {
    last = Capture();
    return SplitRows(last, static_cast<size_t>(rows_))[static_cast<size_t>(row - 1)].find(text) !=
           std::string::npos;
  };
  if (row >= 1 && row <= rows_ && PollUntil(shown, patience)) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "\"" << text << "\" never showed on row " << row << "; the pane:\n"
         << last;
}

testing::AssertionResult TmuxSession::WaitForTextGone(const std::string& text,
                                                      std::chrono::milliseconds patience) {
  std::string last;
  if (PollUntil([&] { return (last = Capture()).find(text) == std::string::npos; }, patience)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "\"" << text << "\" stayed; the pane:\n" << last;
}

std::optional<int> TmuxSession::ExitCode() const {
  std::ifstream in(exitFile_);
  int code = -1;
  if (in >> code) return code;
  return std::nullopt;
}

std::optional<int> TmuxSession::WaitForExit(std::chrono::milliseconds patience) {
  PollUntil([&] { return ExitCode().has_value(); }, patience);
  return ExitCode();
}

pid_t TmuxSession::ProgramPid() {
  const std::string shell = std::to_string(
      std::atoi(Tmux({"display-message", "-p", "-t", kTarget, "#{pane_pid}"}).c_str()));
  std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
  pid_t pid = -1;
  if (!(children >> pid)) return -1;
  return pid;
}

}  // namespace hwtest
