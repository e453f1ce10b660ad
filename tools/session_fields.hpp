#pragma once
// The session record as text, field by field, for the sysop's bug reports.
#include <string>
#include <vector>

#include "dropfiles/door_session.hpp"

namespace zqtool {

struct FieldLine {
  std::string name;   // the field's name in the record ("userName", "extraDropLines[2]")
  std::string value;  // printable UTF-8: texts quoted, numbers in decimal, flags true/false
};

// The fields of s that hold anything but a fresh session's value, in the record's
// order. The password is always listed and never shown: "(set)" or "(empty)". The
// raw records kept for the writers are shown by their length (they hold the
// password too).
std::vector<FieldLine> ChangedSessionFields(const hw::DoorSession& s);

}  // namespace zqtool
