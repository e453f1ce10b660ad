#pragma once
// The descriptors the process was started with. A line named by its number
// (a DOOR32.SYS handle, HATCHWORK_COMn=fd:N, standard input and output) must be
// one of them: a number the door opened itself (its own /dev/tty, a log file)
// is never the caller's line, whatever a drop file says.
#include <vector>

namespace hw {

// Notes every open descriptor and the file behind it. Called first thing in
// the program, before it opens anything; a second call starts again.
void RecordInheritedDescriptors();
// True when fd was open at the recording and still holds the same file. A
// process that never recorded (a door built in-process) counts every
// descriptor as given.
bool WasInherited(int fd);
// The recorded descriptors that still hold what they held; empty when nothing
// was recorded.
std::vector<int> InheritedDescriptors();

}  // namespace hw
