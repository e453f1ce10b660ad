#pragma once
// Run-time errors and the end of the program.
//
// A run-time error carries the error number of the door's message table and the
// line tag of the place where it happened; the module trap hands it to ReportError.
// DoorExit ends a call: main() turns it into the exit status, tests catch it.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace hw {

// Error numbers used by the platform and the framework (the message table has more).
enum ErrorNumber : int16_t {
  kErrIllegalFunctionCall = 5,
  kErrOverflow = 6,
  kErrSubscriptOutOfRange = 9,
  kErrOutOfStringSpace = 14,
  kErrBadFileNumber = 52,
  kErrFileNotFound = 53,
  kErrBadFileMode = 54,
  kErrDeviceIoError = 57,
  kErrDiskFull = 61,
  kErrInputPastEnd = 62,
  kErrBadRecordNumber = 63,
  kErrBadFileName = 64,
  kErrDeviceUnavailable = 68,  // a line that cannot be opened
  kErrPermissionDenied = 70,
  kErrPathFileAccess = 75,
  kErrPathNotFound = 76,
};

struct RuntimeError : std::runtime_error {
  RuntimeError(int16_t number, int16_t lineTag = 0, const std::string& what = "run-time error")
      : std::runtime_error(what), number(number), lineTag(lineTag) {}
  int16_t number;
  int16_t lineTag;
  // For the sysop: what was wrong and where ("DOOR.SYS line 46: 32768 does not
  // fit"); empty when the message of the number says all there is.
  std::string detail;
};

// A RuntimeError with its detail, which is also its what().
inline RuntimeError DetailedError(int16_t number, int16_t lineTag, const std::string& detail) {
  RuntimeError e(number, lineTag, detail);
  e.detail = detail;
  return e;
}

// Thrown by CloseDoor, CarrierLost and ReportError after their work: never caught
// anywhere but in main() and in tests.
struct DoorExit {
  int exitCode = 0;
};

// Maps an errno value from a failed file operation to the door's error number.
int16_t ErrorNumberFromErrno(int err);

// Throws the RuntimeError matching errno (with the given line tag).
[[noreturn]] void ThrowFileError(int err, int16_t lineTag = 0,
                                 const std::string& what = "file error");

}  // namespace hw
