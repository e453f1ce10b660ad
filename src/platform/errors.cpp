#include "platform/errors.hpp"

#include <cerrno>
#include <cstring>

namespace hw {

int16_t ErrorNumberFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrPermissionDenied;
    case ENOSPC:
    case EDQUOT:
      return kErrDiskFull;
    case EISDIR:
      return kErrPathFileAccess;
    case EBADF:
      return kErrBadFileNumber;
    case ENAMETOOLONG:
      return kErrBadFileName;
    default:
      return kErrDeviceIoError;
  }
}

namespace {

const char* MessageOf(int16_t number) {
  switch (number) {
    case kErrFileNotFound:
      return "File not found";
    case kErrPathNotFound:
      return "Path not found";
    case kErrPermissionDenied:
      return "Permission denied";
    case kErrDiskFull:
      return "Disk full";
    case kErrPathFileAccess:
      return "Path/File access error";
    case kErrBadFileNumber:
      return "Bad file number";
    case kErrBadFileName:
      return "Bad file name";
    default:
      return "Device I/O Error";
  }
}

}  // namespace

void ThrowFileError(int err, int16_t lineTag, const std::string& what) {
  const int16_t number = ErrorNumberFromErrno(err);
  RuntimeError e(number, lineTag, what + ": " + MessageOf(number));
  // The sysop learns which file and what the system said ("write ZQKWZ.LOG: No
  // space left on device"), on the error screen, in HATCHW.ERR and the call log.
  e.detail = what + ": " + std::strerror(err);
  throw e;
}

}  // namespace hw
