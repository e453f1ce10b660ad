// A drop file of one format (chosen at build time by HW_FUZZ_DROP_FORMAT) made
// of the fuzz input, with the files its reader needs beside it in their valid
// form. Reading ends in the session or in one of the door's own outcomes (a
// run-time error, the missing-file and short-PCBOARD.SYS reports, a DoorExit);
// anything else is a finding. A file that was read is written back and read
// again. With HW_FUZZ_ROUNDTRIP=1 in the environment, the file the door wrote
// must also read back and a second rewrite must leave every file as the first
// (off by default: malformed fields that are carried through unstably are
// cosmetic, and would stop the search at the first one).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "dropfiles/drop_files.hpp"
#include "fuzz_support.hpp"
#include "platform/errors.hpp"
#include "platform/little_endian.hpp"

#ifndef HW_FUZZ_DROP_FORMAT
#error "HW_FUZZ_DROP_FORMAT names the drop-file format"
#endif

namespace {

struct Format {
  std::string_view id;    // the build's name for the format
  std::string_view name;  // the file the fuzz input becomes
  void (*companions)(const hwfuzz::Scratch&);
};

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text.append(line).append("\r\n");
  return text;
}

void NoCompanions(const hwfuzz::Scratch&) {}

// USERINFO.DAT is read after the DOOR.SYS of the same folder.
void DoorSysBeside(const hwfuzz::Scratch& scratch) {
  scratch.Write("DOOR.SYS", Lines({"COM1:",
                                   "2400",
                                   "8",
                                   "1",
                                   "2400",
                                   "Y",
                                   "N",
                                   "Y",
                                   "Y",
                                   "Ann Other",
                                   "Dayton, OH",
                                   "937 555-0110",
                                   "937 555-0111",
                                   "PW",
                                   "20",
                                   "7",
                                   "11/02/93",
                                   "1800",
                                   "30",
                                   "GR",
                                   "23",
                                   "N",
                                   "1",
                                   "1",
                                   "01/01/99",
                                   "3",
                                   "X",
                                   "0",
                                   "0",
                                   "0",
                                   "0",
                                   "01/01/70"}));
}

// PCBoard sessions: PCBOARD.DAT (line 29 names the user file) and a user file
// of two 400-byte records, the caller being record 1.
void PcboardDatAndUsers(const hwfuzz::Scratch& scratch) {
  std::string dat;
  for (int line = 1; line <= 119; ++line) {
    dat += (line == 29 ? scratch.File("USERS") : line == 78 ? "0" : "x") + std::string("\r\n");
  }
  scratch.Write("PCBOARD.DAT", dat);
  std::string users(800, ' ');
  hw::PutText(users, 0, 25, "ANN OTHER");
  hw::PutText(users, 87, 6, "931102");
  hw::PutU8(users, 107, 20);
  hw::PutI16(users, 108, 7);
  hw::PutU8(users, 110, 23);
  hw::PutText(users, 185, 6, "991231");
  scratch.Write("USERS", users);
}

// A valid PCBOARD.SYS for the caller of record 1.
void PcboardNode(const hwfuzz::Scratch& scratch) {
  PcboardDatAndUsers(scratch);
  scratch.Write("PCBOARD.SYS", hwfuzz::PcboardSysRecord(1));
}

constexpr Format kFormats[] = {
    {"door_sys", "DOOR.SYS", NoCompanions},      {"callinfo", "CALLINFO.BBS", NoCompanions},
    {"sfdoors", "SFDOORS.DAT", NoCompanions},    {"dorinfo", "DORINFO1.DEF", NoCompanions},
    {"gtuser", "GTUSER.BBS", NoCompanions},      {"tribbs", "TRIBBS.SYS", NoCompanions},
    {"userinfo", "USERINFO.DAT", DoorSysBeside}, {"pcboard_sys", "PCBOARD.SYS", PcboardDatAndUsers},
    {"users_sys", "USERS.SYS", PcboardNode},
};

const Format& ThisFormat() {
  for (const Format& f : kFormats) {
    if (f.id == HW_FUZZ_DROP_FORMAT) return f;
  }
  hwfuzz::Fail("unknown drop-file format");
}

hw::DropContext Context() {
  hw::DropContext ctx;
  ctx.now = {1993, 11, 2, 10, 20, 0, 0};
  // GTUSER.BBS takes the port and node from lines 5 and 6 of the configuration.
  ctx.configLines = {"ZQ", "Sysop", "Name", "DOOR", "2", "3"};
  return ctx;
}

std::map<std::string, std::string> FolderContents(const hwfuzz::Scratch& scratch) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// Names the first file that differs and shows both forms from a little before
// the first byte that differs.
void ReportChange(const std::map<std::string, std::string>& first,
                  const std::map<std::string, std::string>& second) {
  for (const auto& [name, bytes] : first) {
    const auto other = second.find(name);
    if (other == second.end()) {
      std::fprintf(stderr, "%s is gone after the second rewrite\n", name.c_str());
      return;
    }
    if (other->second == bytes) continue;
    size_t at = 0;
    while (at < bytes.size() && at < other->second.size() && bytes[at] == other->second[at]) ++at;
    const size_t from = at > 40 ? at - 40 : 0;
    std::fprintf(stderr, "%s differs at byte %zu\nfirst rewrite:  [%s]\nsecond rewrite: [%s]\n",
                 name.c_str(), at, hwfuzz::Escaped(bytes.substr(from, 80)).c_str(),
                 hwfuzz::Escaped(other->second.substr(from, 80)).c_str());
    return;
  }
  std::fprintf(stderr, "the second rewrite added a file\n");
}

bool ReadAndWrite(const Format& format, const hw::DropContext& ctx, const char* stepName) {
  return hwfuzz::DropFileSession(hwfuzz::Scratch::Get().File(format.name), ctx, stepName);
}

bool StrictRoundTrip() {
  static const bool strict = [] {
    const char* env = std::getenv("HW_FUZZ_ROUNDTRIP");
    return env != nullptr && std::string_view(env) == "1";
  }();
  return strict;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // PCBDAT would send the PCBoard readers to another PCBOARD.DAT.
  unsetenv("PCBDAT");
  hwfuzz::Scratch::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const hwfuzz::Scratch& scratch = hwfuzz::Scratch::Get();
  const Format& format = ThisFormat();
  const hw::DropContext ctx = Context();
  scratch.Clear();
  format.companions(scratch);
  scratch.Write(format.name, std::string_view(reinterpret_cast<const char*>(data), size));

  if (!ReadAndWrite(format, ctx, "first read and write")) return 0;
  const std::map<std::string, std::string> written = FolderContents(scratch);
  const bool readBack = ReadAndWrite(format, ctx, "second read and write");
  if (!StrictRoundTrip()) return 0;
  if (!readBack) hwfuzz::Fail("the door could not read back the drop file it wrote");
  const std::map<std::string, std::string> rewritten = FolderContents(scratch);
  if (rewritten != written) {
    ReportChange(written, rewritten);
    hwfuzz::Fail("a second rewrite changed the files");
  }
  return 0;
}
