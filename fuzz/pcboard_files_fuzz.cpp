// A PCBoard session's PCBOARD.DAT and user file as any bytes, invalid ones
// included: the first byte picks the session (PCBOARD.SYS, or USERS.SYS of the
// older or newer layout), the second the caller's record number, then come the
// length of PCBOARD.DAT (two bytes), its bytes, and the user file. The drop
// file is read and written back; the user file is then as long as before and
// only the caller's record may differ. Line 29 of PCBOARD.DAT names the user
// file: its last part is kept, so every file touched lies in the scratch folder.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/drop_files.hpp"
#include "fuzz_support.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/little_endian.hpp"
#include "platform/numbers.hpp"

namespace {

constexpr size_t kUsersLine = 29;
constexpr size_t kUserRecord = 400;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The user file's name inside the scratch folder; never one of the session's
// other files.
std::string UsersName(std::string_view line) {
  const std::string name = hwfuzz::ScratchName(line, "USERS");
  for (const char* other : {"PCBOARD.SYS", "PCBOARD.DAT", "USERS.SYS"}) {
    if (hw::Upper(name) == other) return "USERS";
  }
  return name;
}

// Writes PCBOARD.DAT and returns the user file's name. When line 29 as the
// door reads it is more than a plain name, the file is written again as the
// door read it, line 29 cut to its last part.
std::string WritePcboardDat(const hwfuzz::Scratch& scratch, std::string_view dat) {
  scratch.Write("PCBOARD.DAT", dat);
  std::vector<std::string> lines;
  try {
    lines = hw::ReadTextLines("PCBOARD.DAT");
  } catch (const hw::RuntimeError&) {
    return "USERS";  // the door cannot read it either
  }
  if (lines.size() < kUsersLine) return "USERS";
  std::string& usersLine = lines[kUsersLine - 1];
  const std::string name = UsersName(usersLine);
  if (hw::Trim(usersLine) != name) {
    usersLine = name;
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    scratch.Write("PCBOARD.DAT", text);
  }
  return name;
}

// USERS.SYS as PCBoard 14 (version 1400, 258 bytes) or 15 (1500, with the
// alias: 285 bytes) writes it.
std::string UsersSys(bool aliasLayout) {
  std::string rec(aliasLayout ? 285 : 258, '\0');
  hw::PutI16(rec, 0, aliasLayout ? 1500 : 1400);
  hw::PutText(rec, 40, 26, "ANN OTHER");
  hw::PutText(rec, 66, 25, "DAYTON, OH");
  hw::PutI16(rec, 145, 20);
  hw::PutI16(rec, 147, 7);
  hw::PutU8(rec, 149, 23);
  if (aliasLayout) {
    hw::PutText(rec, 258, 1, "1");
    hw::PutText(rec, 259, 26, "ANNIE");
  }
  return rec;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // PCBDAT would send the readers to another PCBOARD.DAT.
  unsetenv("PCBDAT");
  hwfuzz::Scratch::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const hwfuzz::Scratch& scratch = hwfuzz::Scratch::Get();
  scratch.Clear();
  hwfuzz::Input in(data, size);
  const uint8_t kind = in.Byte();
  const auto record = static_cast<int16_t>(in.Byte());
  const std::string_view dat = in.Take(in.Length());
  const std::string users(in.Rest());

  const std::string usersName = WritePcboardDat(scratch, dat);
  scratch.Write(usersName, users);
  scratch.Write("PCBOARD.SYS", hwfuzz::PcboardSysRecord(record));
  const bool usersSys = (kind & 1) != 0;
  if (usersSys) scratch.Write("USERS.SYS", UsersSys((kind & 2) != 0));

  hw::DropContext ctx;
  ctx.now = {1993, 11, 2, 10, 20, 0, 0};
  if (!hwfuzz::DropFileSession(scratch.File(usersSys ? "USERS.SYS" : "PCBOARD.SYS"), ctx,
                               "read and write")) {
    return 0;
  }
  // The caller's record is rewritten in place, nothing else.
  const std::string after = Contents(scratch.File(usersName));
  hwfuzz::Check(after.size() == users.size(), "the user file changed its length");
  const size_t from = static_cast<size_t>(record - 1) * kUserRecord;
  hwfuzz::Check(
      after.compare(0, from, users, 0, from) == 0 &&
          after.compare(from + kUserRecord, std::string::npos, users, from + kUserRecord) == 0,
      "a user record other than the caller's changed");
  return 0;
}
