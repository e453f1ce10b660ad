#pragma once
// DOS file names on Linux: "\" and "/" both separate directories, and a name that
// does not exist as written is looked up component by component ignoring case
// (BBSes write door.sys as often as DOOR.SYS). A drive letter ("C:") at the start
// is dropped. Limits of DOS itself (79-character buffers) do not apply.
//
// The name as written always comes first; case is never folded inside a folder
// that others may write (/tmp, a group-writable folder, one owned by another
// user), where anyone could plant an upper-case twin of the sysop's file.
#include <sys/stat.h>

#include <string>
#include <string_view>

namespace hw {

// The Linux path for a DOS-style name: the existing entry matched ignoring case
// where one exists; otherwise the name as written with "/" separators (so a new
// file is created under the name given, in a directory found ignoring case).
std::string ResolveDosPath(std::string_view dosName);

// "C:\DOORS\ZQ" -> "/DOORS/ZQ": separators unified, drive letter dropped; the
// case and everything else as written.
std::string LinuxPathForm(std::string_view dosName);

// Whether someone other than root and the door's own user may add, rename or
// remove entries of this folder: another owner, group or other write rights, or
// the sticky bit of a shared folder.
bool OthersMayWrite(const struct stat& folder);

// The entry of the open folder dirFd whose name equals name ignoring ASCII case
// (the smallest such name, so the choice does not depend on the folder's order);
// empty when there is none or the folder is one others may write.
std::string FindIgnoringCase(int dirFd, std::string_view name);

}  // namespace hw
