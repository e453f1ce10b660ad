/*
 * Builds the bytes of a PCBoard node in memory and puts them on disk in a second step, so a test
 * can change a field in between and compare the files with the same strings afterwards. Each
 * record starts as filler, and known fields are laid over it by offset. PCBOARD.DAT holds the path
 * of USERS inside dir, so a node belongs in the folder it was made for.
 */
#include "pcboard_fixture.hpp"

#include "platform/little_endian.hpp"

namespace hwtest {
namespace {

// 251 is prime, so the values repeat only after 251 bytes and a shifted copy shows. Seed 1 starts
// 1, 38, 75; another seed gives other bytes at the same offsets.
std::string Pattern(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 37 + seed) % 251);
  return bytes;
}

std::string PcboardSys(const std::string& connect) {
  std::string r = Pattern(144, 1);
  hw::PutText(r, 0, 2, "-1");
  hw::PutText(r, 2, 2, " 0");
  hw::PutText(r, 4, 2, "-1");
  hw::PutText(r, 6, 2, " 0");
  hw::PutText(r, 8, 1, " ");
  hw::PutText(r, 9, 2, "-1");
  hw::PutText(r, 11, 1, "Y");
  hw::PutText(r, 12, 1, "U");
  hw::PutText(r, 13, 5, "38400");
  hw::PutText(r, 18, 5, connect);
  hw::PutI16(r, 23, 2);
  hw::PutText(r, 25, 15, "JOHN");
  hw::PutText(r, 40, 12, "SECRET");
  hw::PutI16(r, 52, 14 * 60 + 5);
  hw::PutI16(r, 54, 0);
  hw::PutText(r, 56, 5, "14:05");
  hw::PutI16(r, 61, 60);
  hw::PutI16(r, 63, 2048);
  hw::PutText(r, 65, 1, "\x03");
  hw::PutText(r, 80, 4, "");
  hw::PutText(r, 84, 25, "JOHN CALLER");
  hw::PutI16(r, 109, 45);
  hw::PutU8(r, 111, 3);
  hw::PutText(r, 125, 1, "2");
  return r;
}

std::string CallerRecord() {
  std::string r = Pattern(400, 2);
  hw::PutText(r, 0, 25, "JOHN CALLER");
  hw::PutText(r, 25, 24, "SPRINGFIELD, IL");
  hw::PutText(r, 61, 13, "217 555-0199");
  hw::PutText(r, 74, 13, "217 555-0101");
  hw::PutText(r, 87, 6, "921220");
  hw::PutText(r, 98, 1, "N");
  hw::PutText(r, 99, 1, "Z");
  hw::PutText(r, 101, 6, "921219");
  hw::PutU8(r, 107, 110);
  hw::PutI16(r, 108, 42);
  hw::PutU8(r, 110, 24);
  hw::PutI16(r, 111, 14);
  hw::PutI16(r, 113, 203);
  hw::PutText(r, 123, 30, "Likes trivia");
  hw::PutI16(r, 183, 30);
  hw::PutText(r, 185, 6, "991231");
  return r;
}

}  // namespace

PcboardNode MakePcboardNode(const TempDir& dir, const std::string& connect,
                            const std::string& sysopLine78) {
  PcboardNode node;
  node.pcboardSys = PcboardSys(connect);
  // The caller's record starts at byte 400, which tests add to its field offsets. The neighbours
  // use other seeds, so a write to the wrong record shows.
  node.userFile = Pattern(400, 3) + CallerRecord() + Pattern(400, 4);
  for (int line = 1; line <= 119; ++line) {
    std::string text = "PCBOARD.DAT line " + std::to_string(line);
    if (line == 29) text = dir.File("USERS");
    if (line == 78) text = sysopLine78;
    node.pcboardDat += text + "\r\n";
  }
  return node;
}

void WritePcboardNode(const TempDir& dir, const PcboardNode& node) {
  dir.Write("PCBOARD.SYS", node.pcboardSys);
  dir.Write("PCBOARD.DAT", node.pcboardDat);
  dir.Write("USERS", node.userFile);
}

}  // namespace hwtest
