#pragma once
// DOS file names on Linux: "\" and "/" both separate directories, and a name that
// does not exist as written is looked up component by component ignoring case
// (BBSes write door.sys as often as DOOR.SYS). A drive letter ("C:") at the start
// is dropped. Limits of DOS itself (79-character buffers) do not apply.
#include <string>
#include <string_view>

namespace hw {

// The Linux path for a DOS-style name: the existing entry matched ignoring case
// where one exists; otherwise the name as written with "/" separators (so a new
// file is created under the name given, in a directory found ignoring case).
std::string ResolveDosPath(std::string_view dosName);

}  // namespace hw
