#pragma once
// The operating-system version check of start-up. On Linux the platform reports
// a version that passes; tests hand in another to drive the failure path.
#include <functional>

namespace hw {

struct DosVersion {
  int major = 0, minor = 0;
};

// Linux stands in for DOS 6.22.
DosVersion LinuxDosVersion();

}  // namespace hw
