#pragma once
// The top-ten score list: its data file (ZQKWZ1.BUL) and the plain and ANSI
// bulletins written from it.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/door_session.hpp"
#include "platform/clock.hpp"

namespace zq {

struct TopTenEntry {
  int32_t score = 0;
  std::string name;
};
// Entries 1 to 10, best first once sorted.
using TopTenTable = std::array<TopTenEntry, 10>;

// The longest name the bulletins show: longer names are cut so that the entry
// text stays left of column 57 in the plain bulletin and the ANSI cursor move
// before the score stays positive (bytes).
inline constexpr size_t kBulletinNameWidth = 42;

// "ZQKWZ1" -> "ZQKWZ1.BUL" (the name trimmed first).
std::string TopTenDataFileName(std::string_view programName);
// The ANSI bulletin's name: the plain bulletin's file name with a G added.
std::string AnsiBulletinName(std::string_view bulletinFileName);

// One data-file entry line as read: score before the first comma, name after it.
TopTenEntry ParseEntryLine(std::string_view line);
// A listed caller (names compared upper-cased, untrimmed) takes the score, higher
// or lower; otherwise the caller replaces entry 10 when its score is lower.
void MergeScore(TopTenTable& table, const std::string& userName, int32_t score);
// Descending by score; equal scores keep their order.
void SortTopTen(TopTenTable& table);

struct BulletinTexts {
  std::vector<std::string> data, plain, ansi;  // lines, without line ends
};
BulletinTexts BuildBulletins(std::string_view programTitle, std::string_view bulletinFileName,
                             const TopTenTable& table, const hw::LocalTime& now);

// Makes sure the data file exists and is plausible (recreated when under 10
// bytes), then reads it. Fewer than 11 lines throws kErrInputPastEnd.
void LoadTopTen(std::string_view programName, std::string& dataFileName,
                std::string& bulletinFileName, TopTenTable& table);
// Rewrites the plain bulletin, the data file and the ANSI bulletin.
void WriteBulletinFiles(std::string_view programTitle, const std::string& dataFileName,
                        const std::string& bulletinFileName, const TopTenTable& table,
                        const hw::LocalTime& now);
// Merges the caller (session.userName) with score into the list and rewrites the
// three files, all under a lock beside the data file so that nodes updating the
// list at once do not lose each other's entries. Without a score (no round played
// in this session) a listed caller keeps the listed score. Sets
// session.bulletinFileName.
void WriteTopTen(hw::DoorSession& session, const hw::LocalTime& now, std::optional<int32_t> score);
// The same with the score asked for under the lock, so that it is the one to
// merge when other nodes update the list too. written, when given, is handed the
// list as the files now hold it, still under the lock (so that copies made of it
// elsewhere follow the same order as the files).
void WriteTopTenScoredUnderLock(hw::DoorSession& session, const hw::LocalTime& now,
                                const std::function<std::optional<int32_t>()>& scoreNow,
                                const std::function<void(const TopTenTable&)>& written = {});

}  // namespace zq
