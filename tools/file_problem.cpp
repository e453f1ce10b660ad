#include "file_problem.hpp"

#include <filesystem>
#include <system_error>

#include "door/error_report.hpp"
#include "platform/dos_path.hpp"
#include "platform/numbers.hpp"

namespace zqtool {

std::string FileProblemText(const std::string& path, const hw::RuntimeError& e) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path resolved = hw::ResolveDosPath(path);
  if (fs::is_directory(resolved, ec)) return "is a folder, not a file";
  if (!fs::exists(resolved, ec)) {
    const fs::path folder = resolved.parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
      return "no such folder " + folder.string();
    }
    if (e.number == hw::kErrFileNotFound) return "no such file";
  }
  return hw::ErrorMessage(e.number);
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
