#include "file_problem.hpp"

#include "door/error_report.hpp"
#include "platform/numbers.hpp"
#include "platform/path_problem.hpp"

namespace zqtool {

std::string FileProblemText(const std::string& path, const hw::RuntimeError& e) {
  const std::string problem = hw::PathProblem(path);
  // A file that is not there yet is what a write makes: its failure is the error's own.
  if (problem == hw::kNoSuchFile && e.number != hw::kErrFileNotFound) {
    return hw::ErrorMessage(e.number);
  }
  return problem.empty() ? hw::ErrorMessage(e.number) : problem;
}

bool HasExtension(const std::string& path, const std::string& upperExtension) {
  const std::string upper = hw::Upper(path);
  return upper.size() >= upperExtension.size() &&
         upper.compare(upper.size() - upperExtension.size(), upperExtension.size(),
                       upperExtension) == 0;
}

std::string Counted(size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace zqtool
