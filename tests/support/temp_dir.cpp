/*
 * Makes a uniquely named folder, optionally moves the process into it, and undoes both on
 * destruction. The current directory belongs to the whole process, so nested objects that enter
 * must be destroyed in reverse order.
 */
#include "support/temp_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace hwtest {

TempDir::TempDir(bool enter) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zqtest-XXXXXX").string();
  // mkdtemp replaces the X's in place, so tmpl then holds the real path.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  if (enter) {
    oldCwd_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // Leaves the folder before deleting it; ec keeps failures from throwing out of the destructor.
  if (!oldCwd_.empty()) std::filesystem::current_path(oldCwd_, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& contents) const {
  std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
  std::ofstream out(File(name), std::ios::binary);
  out << contents;
}

unsigned long TempDir::Inode(const std::string& name) const {
  struct stat st {};
  return stat(File(name).c_str(), &st) == 0 ? static_cast<unsigned long>(st.st_ino) : 0;
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace hwtest
