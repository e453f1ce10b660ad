#pragma once
// A temporary folder for one test, removed afterwards. With enter, the test runs
// inside it (the door keeps its game files in the current directory).
#include <string>

namespace hwtest {

class TempDir {
 public:
  explicit TempDir(bool enter = true);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  // Path of a file inside the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& contents) const;
  std::string Read(const std::string& name) const;
  // The file's inode number (0 when missing): a file the door rewrote through a
  // temporary file has a new one, whatever its line ends.
  unsigned long Inode(const std::string& name) const;

 private:
  std::string path_;
  std::string oldCwd_;
};

}  // namespace hwtest
