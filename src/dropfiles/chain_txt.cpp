// CHAIN.TXT: the 30-line drop file of WWIV (which adds lines 31 to 37),
// Synchronet and Mystic; read only. Its time left is in seconds.
#include <algorithm>

#include "dropfiles/drop_files.hpp"
#include "dropfiles/drop_text.hpp"
#include "platform/env_settings.hpp"
#include "platform/numbers.hpp"

namespace hw {
namespace {

constexpr int16_t kChainTag = 70;
constexpr size_t kChainLines = 32;  // WWIV's lines 31 and 32 read, 33 on kept only
constexpr int32_t kSecondsPerMinute = 60;
constexpr int32_t kSecondsPerDay = 24 * 3600;
constexpr int16_t kMaxNode = 999;

bool IsOne(const std::string& line) { return line == "1"; }

// Seconds left (WWIV writes "%8ld.00") as whole minutes, held to 16 bits.
int16_t MinutesOfSeconds(const std::string& line) {
  const int32_t minutes = TextToInt32Clamped(line) / kSecondsPerMinute;
  return static_cast<int16_t>(std::clamp<int32_t>(minutes, INT16_MIN, INT16_MAX));
}

void TakeLogonSeconds(DoorSession& s, const std::string& line) {
  const int32_t seconds = std::clamp<int32_t>(TextToInt32Clamped(line), 0, kSecondsPerDay - 1);
  s.logonMinute = static_cast<int16_t>(seconds / kSecondsPerMinute);
  s.logonTime = TwoDigits(s.logonMinute / 60) + ":" + TwoDigits(s.logonMinute % 60);
}

// The file does not say which instance runs the door (WWIV's line 32 is the
// board's network node, the same on every instance): the node is the one the
// host's command line gives the door as PCBNODE or WCNODEID, else 1.
int16_t NodeOfTheEnvironment() {
  for (const char* variable : {"PCBNODE", "WCNODEID"}) {
    const auto node = TextToInt16IfFits(SettingOr(variable, ""));
    if (node && *node >= 1 && *node <= kMaxNode) return *node;
  }
  return 1;
}

// Lines 25 on are not read; a call needs the others, a
// caller's name (the alias or the real name), the seconds left, the remote flag
// and the port.
void CheckLines(const DropLines& l) {
  constexpr size_t kRequiredLines = 24;
  l.Require(kRequiredLines);
  if (!HoldsText(l[2])) l.Name(1);
  for (const size_t number : {14, 15, 20}) l.MustBeNumber(number);
}

void TakeLines(DoorSession& s, DropLines& l) {
  s.userRecordNumber = l.Carried16(0);
  s.aliasName = l[1];
  // The alias stands in for an empty real name.
  s.userName = l[2].empty() ? l[1] : l[2];
  s.lastCallDate = l[7];
  std::replace(s.lastCallDate.begin(), s.lastCallDate.end(), '/', '-');
  s.pageLength = l.Carried16(9);
  s.securityLevel = l.Clamped32(10);
  s.isSysop = IsOne(l[12]);
  s.ansiEnabled = IsOne(l[13]);
  s.graphicsMode = l[13];
  s.minutesLeft = MinutesOfSeconds(l[15]);
  s.baudText = l[19];
  s.comPort = l.Int16(20);
  s.comPortText = "COM" + std::to_string(s.comPort);
  // A local logon: remote flag 0, or "KB" (the keyboard) for the rate.
  if (!IsOne(l[14]) || Upper(l[19]) == "KB") {
    s.baudText = "LOCAL";
    s.localMode = true;
    s.comPort = 0;
  }
  s.lockedRateText = s.baudText;
  s.dropBbsName = l[21];
  s.sysopName = l[22];
  TakeLogonSeconds(s, l[23]);
  s.nodeNumber = NodeOfTheEnvironment();
}

}  // namespace

void ReadChainTxt(DoorSession& s, const DropContext&) {
  s.dropFileKind = kDropChainTxt;
  CheckDropFile(s.dropFilePath, kChainTag);
  WithLineTag(kChainTag, [&] {
    DropLines lines(s, kChainLines, true);
    CheckLines(lines);
    TakeLines(s, lines);
  });
  s.screenDisplay = true;
  s.timesOn = 1;
}

}  // namespace hw
