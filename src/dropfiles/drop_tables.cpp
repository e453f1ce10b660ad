// The start-up's reader table and the exit's writer table.
#include <string>

#include "dropfiles/drop_files.hpp"
#include "platform/numbers.hpp"

namespace hw {
namespace {

// The length is tested first because the sizes are unsigned: for a text shorter than the tail the
// subtraction would wrap round to a huge position and compare would throw.
bool EndsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// USERINFO.DAT comes with a DOOR.SYS in the same folder, read first.
void ReadUserInfoPair(DoorSession& s, const DropContext& ctx) {
  const std::string userInfoPath = s.dropFilePath;
  // USERINFO.DAT is 12 characters, so cutting 12 leaves the folder with its separator:
  // /bbs/node1/USERINFO.DAT gives /bbs/node1/DOOR.SYS.
  const size_t folderLength = userInfoPath.size() >= 12 ? userInfoPath.size() - 12 : 0;
  s.dropFilePath = userInfoPath.substr(0, folderLength) + "DOOR.SYS";
  try {
    ReadDoorSys(s, ctx);
  } catch (...) {
    // ReadDoorSys throws when DOOR.SYS is missing or has bad lines; the session must not leave
    // here still naming the borrowed path.
    s.dropFilePath = userInfoPath;
    throw;
  }
  s.dropFilePath = userInfoPath;
  ReadUserInfo(s, ctx);
}

// GTUSER.BBS names neither port nor node: configuration lines 5 and 6 do, when
// present; a value below 1 becomes 1.
void ReadGtUserWithConfig(DoorSession& s, const DropContext& ctx) {
  if (ctx.configLines.size() >= 5) {
    s.comPortText = Trim(ctx.configLines[4]);
    s.comPort = TextToInt16(s.comPortText);
  }
  if (ctx.configLines.size() >= 6) s.nodeNumber = TextToInt16(ctx.configLines[5]);
  if (s.comPort < 1) s.comPort = 1;
  if (s.nodeNumber < 1) s.nodeNumber = 1;
  ReadGtUser(s, ctx);
}

}  // namespace

bool ReadDropFile(DoorSession& s, const DropContext& ctx) {
  const std::string path = Upper(s.dropFilePath);
  // DORINFOx.DEF is 12 characters, so the search below sees the file name and not a folder:
  // /DORINFO/SFDOORS.DAT leaves "/SFDOORS.DAT" and goes on to its own reader.
  const std::string last12 = path.size() > 12 ? path.substr(path.size() - 12) : path;
  if (EndsWith(path, "PCBOARD.SYS")) {
    ReadPcboardSys(s, ctx);
  } else if (EndsWith(path, "USERS.SYS")) {
    ReadUsersSys(s, ctx);
  } else if (EndsWith(path, "DOOR.SYS")) {
    ReadDoorSys(s, ctx);
  } else if (EndsWith(path, "CALLINFO.BBS")) {
    ReadCallInfo(s, ctx);
  } else if (last12.find("DORINFO") != std::string::npos) {
    ReadDorinfo(s, ctx);
  } else if (EndsWith(path, "SFDOORS.DAT")) {
    ReadSfDoors(s, ctx);
  } else if (EndsWith(path, "USERINFO.DAT")) {
    ReadUserInfoPair(s, ctx);
  } else if (EndsWith(path, "GTUSER.BBS")) {
    ReadGtUserWithConfig(s, ctx);
  } else if (EndsWith(path, "TRIBBS.SYS")) {
    ReadTriBbs(s, ctx);
  } else if (EndsWith(path, "DOOR32.SYS")) {
    ReadDoor32(s, ctx);
  } else if (EndsWith(path, "CHAIN.TXT")) {
    ReadChainTxt(s, ctx);
  } else {
    return false;
  }
  // Copied only after a reader has returned, so it holds the level as read, before the sysop can
  // change it.
  s.startSecurityLevel = s.securityLevel;
  return true;
}

// The kind the reader stored picks the writer, not the path. WriteDoorSys and WriteDorinfo write
// minutesRemaining, while their readers fill minutesLeft, so minutesRemaining has to be set before
// this call.
bool WriteDropFile(DoorSession& s, const DropContext& ctx) {
  switch (s.dropFileKind) {
    case kDropPcboardSys:
      WritePcboardSys(s, ctx);
      return true;
    case kDropUsersSys:
      WriteUsersSys(s, ctx);
      return true;
    case kDropDoorSys:
      WriteDoorSys(s, ctx);
      return true;
    case kDropCallInfo:
      WriteCallInfo(s, ctx);
      return true;
    case 5:
      return true;
    case kDropDorinfo:
      WriteDorinfo(s, ctx);
      return true;
    case kDropSfDoors:
      WriteSfDoors(s, ctx);
      return true;
    case kDropUserInfo:
      WriteUserInfo(s, ctx);
      return true;
    case kDropGtUser:
      return true;
    case kDropTriBbs:
      WriteTriBbs(s, ctx);
      return true;
    case kDropDoor32:
    case kDropChainTxt:
      return true;
    // kDropNone, the kind of a session that no reader has filled, ends here.
    default:
      return false;
  }
}

}  // namespace hw
