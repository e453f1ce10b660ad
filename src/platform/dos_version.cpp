/*
 * Reports one fixed version; the running system is never queried.
 */
#include "platform/dos_version.hpp"

namespace hw {

DosVersion LinuxDosVersion() { return {.major = 6, .minor = 22}; }

}  // namespace hw
