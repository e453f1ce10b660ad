#include "bulletin/top_ten.hpp"

#include <algorithm>
#include <utility>

#include "bulletin/proper_name.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/name_for_others.hpp"
#include "platform/numbers.hpp"

namespace zq {

namespace {

constexpr uint64_t kDamagedBelowBytes = 10;
constexpr int kScreenWidth = 80;
const std::string kEsc = "\x1b";
const std::string kEmptyEntry = "0,NO NAME";

std::string CursorRight(int64_t n) { return kEsc + "[" + hw::PlainNumber(n) + "C"; }

std::string Rule(char c) { return std::string(79, c); }

}  // namespace

std::string TopTenDataFileName(std::string_view programName) {
  return hw::Trim(programName) + ".BUL";
}

std::string AnsiBulletinName(std::string_view bulletinFileName) {
  // A DOS folder ends at a backslash, a Linux one at "/"; a dot in a folder
  // name is no extension.
  size_t slash = bulletinFileName.find_last_of("\\/");
  size_t split = slash == std::string_view::npos ? 0 : slash + 1;
  std::string dir(bulletinFileName.substr(0, split));
  std::string file(bulletinFileName.substr(split));
  size_t dot = file.find('.');
  if (dot == 8) {
    file[7] = 'G';
  } else if (dot != std::string::npos) {
    file.insert(dot, "G");
  } else if (file.size() < 8) {
    file += 'G';
  } else {
    file = file.substr(0, 7) + 'G';
  }
  return dir + file;
}

TopTenEntry ParseEntryLine(std::string_view line) {
  size_t comma = line.find(',');
  if (comma == std::string_view::npos) return {};
  return {hw::TextToInt32(line.substr(0, comma)), std::string(line.substr(comma + 1))};
}

void MergeScore(TopTenTable& table, const std::string& rawName, int32_t score) {
  // A name goes into a data-file line of its own and onto other callers'
  // screens: a line end in it (binary drop-file name fields are only trimmed of
  // blanks) would split the line, an escape would reach their terminals.
  const std::string userName = hw::NameForOthers(rawName);
  const std::string caller = hw::Upper(userName);
  for (TopTenEntry& entry : table) {
    if (hw::Upper(entry.name) == caller) {
      entry.score = score;
      return;
    }
  }
  TopTenEntry& last = table.back();
  if (last.score < score) {
    last.score = score;
    last.name = userName;
    ProperName(last.name);
  }
}

void SortTopTen(TopTenTable& table) {
  // Swapping only strictly smaller neighbours keeps equal scores in order.
  for (size_t i = 0; i + 1 < table.size();) {
    if (table[i + 1].score > table[i].score) {
      std::swap(table[i], table[i + 1]);
      i = 0;
    } else {
      ++i;
    }
  }
}

BulletinTexts BuildBulletins(std::string_view programTitle, std::string_view bulletinFileName,
                             const TopTenTable& table, const hw::LocalTime& now) {
  const std::string title = std::string(programTitle) + " Top Ten Scores";
  const std::string updated =
      "Last updated on " + hw::DateText(now) + " at " + hw::HourMinuteText(now);
  const int64_t t = (kScreenWidth - static_cast<int64_t>(title.size())) / 2;
  const int64_t u = (kScreenWidth - static_cast<int64_t>(updated.size())) / 2;
  const std::string ansiRule = kEsc + "[1;33;40m" + Rule('\xCD');

  BulletinTexts out;
  out.data.emplace_back(bulletinFileName);
  out.plain = {std::string(t > 0 ? t : 0, ' ') + title, std::string(u > 0 ? u : 0, ' ') + updated,
               Rule('=')};
  out.ansi = {kEsc + "[1;37;40m" + CursorRight(t) + title,
              kEsc + "[1;32;40m" + CursorRight(u) + updated, ansiRule};

  for (size_t i = 0; i < table.size(); ++i) {
    const int place = static_cast<int>(i) + 1;
    const bool tenth = place == 10;
    // Entries written before names were cleaned are cleaned on the way out.
    const std::string name = hw::NameForOthers(table[i].name);
    const std::string entry =
        hw::LeadingBlankNumber(place) + ". " + name.substr(0, kBulletinNameWidth);
    const std::string s = hw::PadLeft(hw::PlainNumber(table[i].score), 10);
    const std::string colour = kEsc + (place == 1 ? "[1;31;40m" : "[1;36;40m");

    out.data.push_back(hw::NumberText(table[i].score) + "," + name);

    const size_t lead = tenth ? 9 : 10;  // entry text from column 11 (10 for entry 10)
    std::string plain = std::string(lead, ' ') + entry;
    plain.resize(std::max<size_t>(plain.size(), 56), ' ');  // score from column 57
    out.plain.push_back(plain + s);

    const int64_t p = (tenth ? 50 : 49) - static_cast<int64_t>(entry.size());
    std::string line = colour;
    line += CursorRight(tenth ? 10 : 11);
    line += entry;
    line += colour;
    line += CursorRight(p);
    line += s;
    out.ansi.push_back(std::move(line));
  }
  out.plain.push_back(Rule('='));
  out.ansi.push_back(ansiRule);
  return out;
}

void LoadTopTen(std::string_view programName, std::string& dataFileName,
                std::string& bulletinFileName, TopTenTable& table) {
  dataFileName = TopTenDataFileName(programName);
  // A damaged (or missing) list starts afresh. It is written over, never
  // deleted first: in a folder where the door may not create files the file
  // the sysop made stays, and is rewritten in place.
  const std::optional<uint64_t> length = hw::FileLength(dataFileName);
  if (!length || *length < kDamagedBelowBytes) {
    std::vector<std::string> fresh{hw::Trim(programName) + ".BLT"};
    fresh.insert(fresh.end(), table.size(), kEmptyEntry);
    hw::WriteTextFileAtomic(dataFileName, fresh);
  }
  const std::vector<std::string> lines = hw::ReadTextLines(dataFileName, table.size() + 1);
  if (lines.size() < table.size() + 1) {
    throw hw::RuntimeError(hw::kErrInputPastEnd, 0,
                           dataFileName + " line " + std::to_string(lines.size() + 1) +
                               ": missing (it has " + std::to_string(lines.size()) + " of " +
                               std::to_string(table.size() + 1) + " lines)");
  }
  bulletinFileName = lines[0];
  for (size_t i = 0; i < table.size(); ++i) table[i] = ParseEntryLine(lines[i + 1]);
}

void WriteBulletinFiles(std::string_view programTitle, const std::string& dataFileName,
                        const std::string& bulletinFileName, const TopTenTable& table,
                        const hw::LocalTime& now) {
  // Line 1 goes back as it stands; the files it names are the ones the list is
  // shown from, which is read with the name trimmed.
  const BulletinTexts texts = BuildBulletins(programTitle, bulletinFileName, table, now);
  const std::string bulletin = hw::Trim(bulletinFileName);
  hw::WriteTextFileAtomic(bulletin, texts.plain);
  hw::WriteTextFileAtomic(dataFileName, texts.data);
  hw::WriteTextFileAtomic(AnsiBulletinName(bulletin), texts.ansi);
}

void WriteTopTen(hw::DoorSession& session, const hw::LocalTime& now, std::optional<int32_t> score) {
  WriteTopTenScoredUnderLock(session, now, [score] { return score; });
}

void WriteTopTenScoredUnderLock(hw::DoorSession& session, const hw::LocalTime& now,
                                const std::function<std::optional<int32_t>()>& scoreNow,
                                const std::function<void(const TopTenTable&)>& written) {
  hw::FileLock lock(hw::Trim(session.programName) + ".LCK");
  std::string dataFileName;
  TopTenTable table;
  LoadTopTen(session.programName, dataFileName, session.bulletinFileName, table);
  if (const std::optional<int32_t> score = scoreNow()) MergeScore(table, session.userName, *score);
  SortTopTen(table);
  WriteBulletinFiles(session.programTitle, dataFileName, session.bulletinFileName, table, now);
  if (written) written(table);
}

}  // namespace zq
