// The top-ten data file made of the fuzz input, and a caller with a score.
// Loading ends in the table or the door's run-time error; the merged and
// sorted table is in order, its bulletins stay on the screen when shown, and
// the data file written from it loads back as the same table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bulletin/top_ten.hpp"
#include "console/cell_screen.hpp"
#include "console/console_device.hpp"
#include "fuzz_support.hpp"
#include "platform/errors.hpp"
#include "platform/name_for_others.hpp"

namespace {

constexpr const char* kProgram = "ZQKWZ1";
// The bulletin names of the data file's first line are paths the sysop chose;
// the fuzzer writes its bulletins under fixed names in the scratch folder.
constexpr const char* kBulletin = "ZQKWZ1.BLT";

int32_t Int32(hwfuzz::Input& in) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | in.Byte();
  return static_cast<int32_t>(v);
}

// True when equal; otherwise prints the first entry that differs.
bool SameTable(const zq::TopTenTable& a, const zq::TopTenTable& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].score != b[i].score || a[i].name != b[i].name) {
      std::fprintf(stderr, "entry %zu written as %d [%s], loaded as %d [%s]\n", i + 1,
                   static_cast<int>(a[i].score), hwfuzz::Escaped(a[i].name).c_str(),
                   static_cast<int>(b[i].score), hwfuzz::Escaped(b[i].name).c_str());
      return false;
    }
  }
  return true;
}

void Run(const std::string& userName, int32_t score) {
  std::string dataFile, bulletin;
  zq::TopTenTable table;
  zq::LoadTopTen(kProgram, dataFile, bulletin, table);
  zq::MergeScore(table, userName, score);
  zq::SortTopTen(table);
  for (size_t i = 0; i + 1 < table.size(); ++i) {
    hwfuzz::Check(table[i].score >= table[i + 1].score, "the sorted table is out of order");
  }

  const hw::LocalTime now{1993, 11, 2, 10, 20, 0, 0};
  const zq::BulletinTexts texts = zq::BuildBulletins("ZQ Trivia", kBulletin, table, now);
  hw::CellScreen screen;
  hw::ConsoleDevice console(screen);
  for (const std::string& line : texts.ansi) console.Write(line + "\r\n");

  zq::WriteBulletinFiles("ZQ Trivia", dataFile, kBulletin, table, now);
  zq::TopTenTable reloaded;
  zq::LoadTopTen(kProgram, dataFile, bulletin, reloaded);
  hwfuzz::Check(bulletin == kBulletin, "the bulletin name did not come back");
  // Names go into the data file as written for others to read.
  for (zq::TopTenEntry& entry : table) entry.name = hw::NameForOthers(entry.name);
  hwfuzz::Check(SameTable(table, reloaded), "the data file did not load back as written");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hwfuzz::Scratch::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const hwfuzz::Scratch& scratch = hwfuzz::Scratch::Get();
  hwfuzz::Input in(data, size);
  const int32_t score = Int32(in);
  std::string userName(in.Take(in.Byte() % 48));
  scratch.Clear();
  scratch.Write(std::string(kProgram) + ".BUL", in.Rest());
  try {
    Run(userName, score);
  } catch (const hw::RuntimeError&) {
    // Fewer than 11 lines, or a score beyond 32 bits.
  }
  return 0;
}
