#pragma once
// Readers and writers of the BBS drop files, and the tables that choose them.
//
// Readers fill the session from the file at session.dropFilePath; writers write it
// back from the session. Files are found whatever their case. Conversions follow
// platform/numbers.hpp (an out-of-range number throws Overflow); file errors throw
// RuntimeError. Text files are written whole to a temporary file renamed into
// place, with the line ends they were read with (CR LF, or LF where every line
// ended in LF); binary records are written in place.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/door_session.hpp"
#include "platform/clock.hpp"

namespace hw {

// What readers and writers need besides the session.
struct DropContext {
  LocalTime now;                         // one reading of the clock
  std::vector<std::string> configLines;  // the door configuration file's lines as read
  // Set when the file is read for the sysop outside the call (zqtool): the
  // handles it names are the BBS's process's, so they are neither looked at
  // nor taken, and what the door would do with them is written here.
  std::string* lineReport = nullptr;
};

// Thrown by CheckDropFile when the drop file is missing (or is no regular file);
// the door shows "Error reading System File!!", waits, and reports error 53 with
// the tag.
struct MissingDropFile {
  int16_t lineTag;
  std::string path;                      // as the door looked for it, for the sysop's report
  std::string problem = "no such file";  // what is there instead ("is a folder")
};
// Thrown when PCBOARD.SYS is shorter than its record ("Error reading PCBOARD.SYS").
struct ShortPcboardSys {
  std::string detail;  // the file and its length
};

// Throws MissingDropFile{lineTag} when no regular file exists at path.
void CheckDropFile(std::string_view path, int16_t lineTag);

void ReadDoorSys(DoorSession& s, const DropContext& ctx);
void WriteDoorSys(const DoorSession& s, const DropContext& ctx);
void ReadPcboardSys(DoorSession& s, const DropContext& ctx);
void ReadPcboardDat(DoorSession& s, const DropContext& ctx);
void WritePcboardSys(DoorSession& s, const DropContext& ctx);
void ReadUsersSys(DoorSession& s, const DropContext& ctx);
void WriteUsersSys(DoorSession& s, const DropContext& ctx);
void ReadCallInfo(DoorSession& s, const DropContext& ctx);
void WriteCallInfo(const DoorSession& s, const DropContext& ctx);
void ReadSfDoors(DoorSession& s, const DropContext& ctx);
void WriteSfDoors(const DoorSession& s, const DropContext& ctx);
void ReadDorinfo(DoorSession& s, const DropContext& ctx);
void WriteDorinfo(const DoorSession& s, const DropContext& ctx);
void ReadGtUser(DoorSession& s, const DropContext& ctx);
void ReadTriBbs(DoorSession& s, const DropContext& ctx);
void WriteTriBbs(const DoorSession& s, const DropContext& ctx);
void ReadUserInfo(DoorSession& s, const DropContext& ctx);
void WriteUserInfo(const DoorSession& s, const DropContext& ctx);
// Read only: no BBS reads DOOR32.SYS or CHAIN.TXT back. DOOR32.SYS puts the
// caller's line it names into s.callerLine (after checking the handle, unless
// ctx.lineReport is set).
void ReadDoor32(DoorSession& s, const DropContext& ctx);
void ReadChainTxt(DoorSession& s, const DropContext& ctx);

// Day number of a yymmdd date as USERS.SYS stores it: ((year - 1900) x 36525) / 100
// plus the days of the months before it in a common year plus the day; 0 for an
// empty date. The file keeps the low 16 bits.
int32_t DayNumber(std::string_view yymmdd);

// The start-up dispatch: runs the reader chosen by the end of dropFilePath (first
// match wins; it sets dropFileKind). Returns false when the path is of no known
// kind (the door then shows its configuration error).
bool ReadDropFile(DoorSession& s, const DropContext& ctx);
// The exit's writer table: writes the drop file for dropFileKind. Returns false
// for a kind with no entry (the door shows "Error writing System File!!");
// kinds 5, 9, 11 and 12 write nothing and return true.
bool WriteDropFile(DoorSession& s, const DropContext& ctx);

}  // namespace hw
