#include "support/door_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child_processes.hpp"

namespace hwtest {
namespace {

constexpr int kLineFd = 3;
constexpr int kParkedFd = 100;  // where the line waits while 0 to 2 are set up

}  // namespace

DoorProcess::DoorProcess(const DoorProcessOptions& options) {
  // Everything the child needs is made before fork: other threads may run.
  std::vector<std::string> env = ChildEnvironment(options.env, {"HATCHWORK_"});
  std::vector<char*> envp = ExecPointers(env);
  std::vector<std::string> args = {std::string(ZQ_BINARY_DIR) + "/zqtrivia"};
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv = ExecPointers(args);
  const char* tty =
      options.controllingTerminal.empty() ? nullptr : options.controllingTerminal.c_str();

  pid_ = fork();
  if (pid_ != 0) return;
  // Only system calls from here on.
  setsid();
  if (chdir(options.workDir.c_str()) != 0) _exit(126);
  int line = -1;
  if (tty != nullptr) {
    line = open(tty, O_RDWR);  // the first terminal a session leader opens is its own
  } else if (options.handFd >= 0) {
    line = options.handFd;
  }
  const int parked = line >= 0 ? fcntl(line, F_DUPFD, kParkedFd) : -1;
  if (line >= 0 && parked < 0) _exit(126);
  const int null = open("/dev/null", O_RDONLY);
  const int out = open(options.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(null, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(out, STDERR_FILENO);
  if (parked >= 0) dup2(parked, kLineFd);
  close_range(line >= 0 ? kLineFd + 1 : kLineFd, ~0U, 0);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

DoorProcess::~DoorProcess() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> DoorProcess::WaitForExit(std::chrono::milliseconds patience) {
  if (!status_) status_ = WaitForChild(pid_, patience);
  return status_;
}

}  // namespace hwtest
