#pragma once
// The sysop at a node's monitor socket, as zqtool monitor is: greeted, then
// F8. The connection stays open until the door ends it.
#include <gtest/gtest.h>

#include <string>

namespace hwtest {

class SysopAtMonitor {
 public:
  explicit SysopAtMonitor(const std::string& folder, int node = 1);
  ~SysopAtMonitor();
  SysopAtMonitor(const SysopAtMonitor&) = delete;
  SysopAtMonitor& operator=(const SysopAtMonitor&) = delete;
  testing::AssertionResult ThrowsOut();

 private:
  bool Send(const std::string& frame);
  int fd_;
};

}  // namespace hwtest
