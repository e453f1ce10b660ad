#pragma once
// What the fuzz targets share: a scratch folder for the files a parser reads,
// taking values off the front of the input, and the one way a target reports
// a broken property (abort, so that libFuzzer saves the input).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "console/local_terminal.hpp"
#include "dropfiles/drop_files.hpp"
#include "platform/clock.hpp"
#include "platform/errors.hpp"
#include "screen/door.hpp"

namespace hwfuzz {

// A folder under $TMPDIR (or /tmp) made on first use and removed at exit; the
// process works inside it, so files a parser creates next to its input land
// there. Clear() empties it between inputs.
class Scratch {
 public:
  static Scratch& Get();
  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
  void Write(std::string_view name, std::string_view bytes) const;
  void Clear() const;

 private:
  Scratch();
  std::string path_;
};

// Bytes taken from the front of the fuzz input; once it is used up every value
// reads as zero and every text as empty.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}
  uint8_t Byte();
  // Up to n bytes.
  std::string_view Take(size_t n);
  // The bytes up to the first separator (all that is left when there is
  // none); the separator is taken too.
  std::string_view TakeUntil(char separator);
  // A length of two bytes, low byte first.
  uint16_t Length();
  std::string_view Rest() const { return rest_; }
  bool Empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// A door for one input, run by the sysop alone: the fake clock (waits cost no
// time), scripted keys, no caller's line. The COM ports are mapped to a
// descriptor that is never open, so no target reaches a real device.
class LocalDoor {
 public:
  LocalDoor();
  hw::Door& Door() { return *door_; }
  hw::ScriptedTerminal& Keys() { return *keys_; }
  // The cursor of the local screen is on the screen.
  void CheckCursor() const;

 private:
  hw::FakeClock clock_{{2026, 3, 21, 14, 3, 0, 0}};
  hw::ScriptedTerminal* keys_ = nullptr;
  std::unique_ptr<hw::Door> door_;
};

// Runs a piece of the door to its end: a DoorExit or a run-time error is one of
// the ways an input may end.
template <typename F>
void RunToEnd(F f) {
  try {
    f();
  } catch (const hw::DoorExit&) {
  } catch (const std::exception&) {
  }
}

// A PCBOARD.SYS record as PCBoard writes it for a caller at 2400 baud on
// node 1, the caller being record userRecord of the user file.
std::string PcboardSysRecord(int16_t userRecord);

// Reads the drop file at path and writes it back. False when that ended in
// one of the door's own outcomes (a run-time error, the missing-file and
// short-PCBOARD.SYS reports, a DoorExit); any other exception is a finding.
bool DropFileSession(const std::string& path, const hw::DropContext& ctx, const char* stepName);

// The last part of a path the door would resolve, so that a name taken from
// the input always stays inside the scratch folder: the text after the last
// '\\', '/' or ':', or fallback when that is empty, "." or ".." or too long
// for a file name.
std::string ScratchName(std::string_view path, std::string_view fallback);

// Bytes for a report: controls and bytes above 126 as \xHH.
std::string Escaped(std::string_view bytes);

// Prints what broke and aborts.
[[noreturn]] void Fail(const char* what);
inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

}  // namespace hwfuzz
