#include "game/exit_sequence.hpp"

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "bulletin/top_ten.hpp"
#include "door/door_exit.hpp"
#include "door/file_display.hpp"
#include "door/pause_prompts.hpp"
#include "game/player_file.hpp"
#include "game/sysop_cfg.hpp"
#include "platform/dos_path.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"
#include "screen/clearing.hpp"
#include "screen/local_video.hpp"
#include "web/web_folder.hpp"

namespace zq {

namespace {

constexpr int16_t kClosingScreenSeconds = 2;

}  // namespace

void WriteCallerTopTen(Game& game) {
  // Without a round in this session there is no score: a listed caller keeps
  // the listed one instead of being set to 0.
  const hw::LocalTime now = game.door.clock.Now();
  WriteTopTenScoredUnderLock(
      game.door.session, now,
      [&game] { return ScoreForTopTen(game.trivia, game.door.session.userName); },
      [&](const TopTenTable& table) { PublishTopTen(game.door.session, table, now); });
}

void CopyBulletin(const std::string& from, const std::string& destination) {
  std::string to = hw::Trim(destination);
  if (to.empty()) return;
  try {
    // Like COPY, a destination that is a folder receives the file under its name.
    // A drive alone ("C:") names that drive's current folder, not its root: here
    // the door's own folder, so the file is copied onto itself.
    const char last = to.back();
    if (last == ':') {
      to += from;
    } else if (last == '\\' || last == '/' ||
               std::filesystem::is_directory(hw::ResolveDosPath(to))) {
      if (last != '\\' && last != '/') to += '\\';
      to += from;
    }
    hw::CopyFile(from, to);
  } catch (const std::exception&) {
  }
}

void ExitSequence(Game& game) {
  hw::Door& door = game.door;
  hw::ClearScreen(door, 0);
  hw::ClearScreen(door, 0);
  WriteCallerTopTen(game);
  hw::ShowFile(door, "0006.DAT", 0, 0);
  hw::WaitSeconds(door, kClosingScreenSeconds);
  hw::ShowFile(door, "0005.DAT", 0, 0);
  hw::WaitSeconds(door, kClosingScreenSeconds);
  const std::vector<std::string> cfg = ReadSysopCfg(kSysopCfgExitLines);
  game.trivia.ansiBulletinTarget = cfg[0];
  game.trivia.plainBulletinTarget = cfg[1];
  CopyBulletin(kAnsiBulletinCopy, game.trivia.ansiBulletinTarget);
  CopyBulletin(kPlainBulletinCopy, game.trivia.plainBulletinTarget);
  hw::AskTopTen(door, "Y");
  hw::ClearScreen(door, 0);
  hw::CloseDoor(door, "Y");
}

}  // namespace zq
