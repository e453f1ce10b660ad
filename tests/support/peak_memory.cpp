/*
 * Looks up one process's memory high-water mark in Linux's /proc.
 */
#include "support/peak_memory.hpp"

#include <cstdlib>
#include <fstream>
#include <string>

namespace hwtest {

long PeakRssKib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    // atol skips the blanks after the 6-character label and stops at the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

}  // namespace hwtest
