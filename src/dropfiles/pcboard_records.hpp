#pragma once
// The PCBoard pieces that PCBOARD.SYS sessions and USERS.SYS sessions share:
// the 128-byte PCBOARD.SYS record, PCBOARD.DAT, and the caller's 400-byte
// record of the BBS user file.
#include <string>

#include "dropfiles/door_session.hpp"
#include "dropfiles/drop_files.hpp"

namespace hw {

inline constexpr size_t kPcboardSysSize = 128;  // bytes
inline constexpr size_t kUserRecordSize = 400;  // bytes

// Which PCBoard session reads or writes: kind 1 takes a few fields that kind 2
// leaves to USERS.SYS.
enum class PcboardKind { kPcboardSys, kUsersSys };

// The folder part of a USERS.SYS path, its separator kept ("C:\BBS\" from
// "C:\BBS\USERS.SYS"): PCBOARD.SYS and PCBOARD.DAT lie beside USERS.SYS.
std::string UsersSysFolder(const std::string& usersSysPath);

// Reads record 1 of the PCBOARD.SYS at path into the session and keeps it raw.
// Shorter than 128 bytes: ShortPcboardSys. No connect rate: DoorExit{0}.
void ReadPcboardRecord(DoorSession& s, const std::string& path, PcboardKind kind);
// The kept PCBOARD.SYS record with the exit fields stored.
std::string PcboardExitRecord(const DoorSession& s, PcboardKind kind);

// Reads the caller's record of the user file and keeps it raw.
void ReadUserRecord(DoorSession& s, PcboardKind kind);
// The kept user record with the session's fields stored. A security level or
// page length outside 0..255 is RuntimeError 5.
std::string UserExitRecord(const DoorSession& s);
// Writes one record in place: the bytes before and after it stay as they are.
void WriteRecordInPlace(const std::string& path, uint32_t number, const std::string& record);
// The caller's record number, checked to address a record.
uint32_t UserRecordIndex(const DoorSession& s);

}  // namespace hw
