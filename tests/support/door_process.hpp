#pragma once
// The real door started as a BBS without a console starts it: in a session of
// its own (setsid), so that it can never reach the terminal the tests run in.
// Standard input is /dev/null, standard output and error go to a log. The line
// can be handed to it as descriptor 3 (for HATCHWORK_COMn=fd:3): a descriptor
// of ours, or a terminal opened in the child after setsid, which thereby
// becomes the door's controlling terminal.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/tmux_session.hpp"

namespace hwtest {

struct DoorProcessOptions {
  std::string workDir{};
  std::vector<std::string> args{};    // the command tail's words
  std::vector<std::string> env{};     // NAME=value over ours; our HATCHWORK_* and LANG stay out
  std::string log{};                  // standard output and error
  int handFd = -1;                    // our descriptor, given to the door as fd 3
  std::string controllingTerminal{};  // a tty opened in the child as fd 3
};

class DoorProcess {
 public:
  explicit DoorProcess(const DoorProcessOptions& options);
  ~DoorProcess();  // kills a door still running
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // The exit status (128 + signal), nullopt when it did not end in time.
  std::optional<int> WaitForExit(std::chrono::milliseconds patience = kTmuxPatience);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace hwtest
