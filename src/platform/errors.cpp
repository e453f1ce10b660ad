/*
 * Turns the errno of a failed file operation into a thrown run-time error that keeps the system's
 * own wording.
 */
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
    // Codes without a case, such as ELOOP, share this number, so only the detail text tells them
    // apart.
    default:
      return kErrDeviceIoError;
  }
}

void ThrowFileError(int err, int16_t lineTag, const std::string& what) {
  throw RuntimeError(ErrorNumberFromErrno(err), lineTag, what + ": " + std::strerror(err));
}

}  // namespace hw
