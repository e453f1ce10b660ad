#pragma once
// Runs the built zqtool as a program, as the sysop does, and collects what it said.
#include <string>
#include <vector>

namespace tooltest {

struct ToolRun {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs zqtool with the arguments in the current directory.
ToolRun RunTool(const std::vector<std::string>& args);
// Runs a program found on PATH (or at a path); exit code 127 when it cannot start.
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args);

// The sample installation's folder in the source tree.
std::string SamplePath(const std::string& name);

}  // namespace tooltest
