#pragma once
// Run-time errors and the end of the program.
//
// A run-time error carries the error number of the door's message table and the
// line tag of the place where it happened; the module trap hands it to ReportError.
// DoorExit ends a call: main() turns it into the exit status, tests catch it.
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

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

// A run-time error: its number in the door's message table, the line tag of the
// place where it happened, and its detail: what the error met, for the sysop
// ("DOOR.SYS line 46: 32768 does not fit", "write ZQKWZ.LOG: No space left on
// device"). The detail is the one place that context is kept: it is what() too,
// and the error report shows it below the message, in HATCHW.ERR and in
// CALLS.LOG. Empty only where the message of the number says all there is.
struct RuntimeError : std::exception {
  RuntimeError(int16_t errorNumber, int16_t tag = 0, std::string text = {})
      : number(errorNumber), lineTag(tag), detail(std::move(text)) {}
  const char* what() const noexcept override {
    return detail.empty() ? "run-time error" : detail.c_str();
  }
  int16_t number;
  int16_t lineTag;
  std::string detail;
};

// The same as the constructor; kept for the places that read better with it.
inline RuntimeError DetailedError(int16_t number, int16_t lineTag, std::string detail) {
  return RuntimeError(number, lineTag, std::move(detail));
}

// The door's exit statuses, for the BBS that started it: a call that ended
// (normally, hung up, out of time, thrown out) is 0; an error report 1; a
// start-up refused before a call began (no configuration named, a drop file of
// no known kind or too short to read) 2. A termination signal gives 128 + it.
inline constexpr int kExitCallEnded = 0;
inline constexpr int kExitErrorReport = 1;
inline constexpr int kExitStartupRefused = 2;

// Thrown by CloseDoor, CarrierLost and ReportError after their work: never caught
// anywhere but in main() and in tests.
struct DoorExit {
  int exitCode = kExitCallEnded;
};

// Maps an errno value from a failed file operation to the door's error number.
int16_t ErrorNumberFromErrno(int err);

// Throws the RuntimeError matching errno (with the given line tag); its detail
// is what was done and what the system said ("open DOOR.SYS: Is a directory").
[[noreturn]] void ThrowFileError(int err, int16_t lineTag = 0,
                                 const std::string& what = "file error");

}  // namespace hw
