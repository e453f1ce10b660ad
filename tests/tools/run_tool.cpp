/*
 * Runs a program in a child process and hands back its exit code and both output streams. The
 * output goes to two temporary files, not pipes, so the parent can simply wait for the child to
 * end, however much it prints, and read the files afterwards.
 */
#include "run_tool.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tooltest {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& args) {
  return RunProgram(ZQ_BINARY_DIR "/zqtool", args);
}

ToolRun RunProgram(const std::string& binary, const std::vector<std::string>& args) {
  char outTemplate[] = "/tmp/zqtool-out-XXXXXX";
  char errTemplate[] = "/tmp/zqtool-err-XXXXXX";
  const int outFd = mkstemp(outTemplate);
  const int errFd = mkstemp(errTemplate);
  if (outFd < 0 || errFd < 0) throw std::runtime_error("mkstemp failed");

  std::vector<char*> argv;
  // These pointers borrow from binary and args, which outlive the exec; the list must end in a
  // null.
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    // The tool never reaches the terminal the tests run in.
    setsid();
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    execvp(binary.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(outFd);
  close(errFd);
  ToolRun run;
  // A program ended by a signal has no exit code and gives -1; one that could not start gives the
  // 127 above.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Slurp(outTemplate);
  run.err = Slurp(errTemplate);
  unlink(outTemplate);
  unlink(errTemplate);
  return run;
}

std::string SamplePath(const std::string& name) { return ZQ_SOURCE_DIR "/sample/" + name; }

}  // namespace tooltest
