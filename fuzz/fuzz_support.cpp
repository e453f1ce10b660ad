/*
 * Gives the fuzz targets their files, input values and door, and turns a broken property into an
 * abort. A target writes part of its input into the one scratch folder and lets the tested code
 * open it by its bare name, which works because the process has moved into that folder. Input
 * hands out views into the fuzzer's own buffer, so they must not outlive the call. Fail ends a
 * broken check, while DropFileSession sorts expected exceptions from findings.
 */
#include "fuzz_support.hpp"

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "console/cell_screen.hpp"
#include "platform/little_endian.hpp"
#include "platform/numbers.hpp"

namespace hwfuzz {

namespace fs = std::filesystem;

Scratch& Scratch::Get() {
  // Never destroyed: the exit handler below still needs its path.
  static Scratch* scratch = new Scratch;
  return *scratch;
}

Scratch::Scratch() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/hwfuzz.XXXXXX";
  // mkdtemp overwrites the six X's in place, so pattern holds the real folder name only after this
  // call.
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make the scratch folder");
  path_ = pattern;
  if (chdir(path_.c_str()) != 0) Fail("cannot enter the scratch folder");
  // The folder goes when the fuzzer exits normally; a crash leaves it for a look.
  std::atexit([] {
    // With an error_code a failed removal is ignored; an exception leaving an exit handler would
    // end in std::terminate.
    std::error_code ec;
    fs::remove_all(Scratch::Get().Path(), ec);
  });
}

void Scratch::Write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open is caught here too, since writing to an unopened stream leaves it in a failed
  // state.
  if (!out) Fail("cannot write a scratch file");
}

void Scratch::Clear() const {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(path_, ec)) {
    fs::remove_all(entry.path(), ec);
  }
}

uint8_t Input::Byte() {
  if (rest_.empty()) return 0;
  const auto b = static_cast<uint8_t>(rest_.front());
  rest_.remove_prefix(1);
  return b;
}

std::string_view Input::Take(size_t n) {
  const std::string_view part = rest_.substr(0, n);
  // Uses the size of part, not n: substr stops at the end, but remove_prefix past it is undefined.
  // With 3 bytes left, Take(7) returns those 3.
  rest_.remove_prefix(part.size());
  return part;
}

std::string_view Input::TakeUntil(char separator) {
  const size_t at = rest_.find(separator);
  const std::string_view part = rest_.substr(0, at);
  // Without the npos case, at + 1 would wrap to 0 and the text would never be consumed.
  rest_.remove_prefix(at == std::string_view::npos ? rest_.size() : at + 1);
  return part;
}

uint16_t Input::Length() {
  // Read in its own statement because the operands of | have no fixed order. Bytes 34 12 (hex)
  // give 0x1234.
  const uint8_t low = Byte();
  return static_cast<uint16_t>(low | Byte() << 8);
}

std::string ScratchName(std::string_view path, std::string_view fallback) {
  const size_t cut = path.find_last_of("\\/:");
  const std::string name = hw::Trim(cut == std::string_view::npos ? path : path.substr(cut + 1));
  // Tested after trimming, so blanks around ".." cannot hide it. An embedded NUL would cut the
  // name short in a system call.
  if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX ||
      name.find('\0') != std::string::npos) {
    return std::string(fallback);
  }
  return name;
}

std::string PcboardSysRecord(int16_t userRecord) {
  // Fields not set below stay blank.
  std::string rec(128, ' ');
  hw::PutText(rec, 0, 8, "-1 0 0 0");
  hw::PutText(rec, 11, 1, "Y");
  hw::PutText(rec, 13, 10, "2400 2400 ");
  hw::PutI16(rec, 23, userRecord);
  hw::PutText(rec, 25, 15, "ANN");
  hw::PutI16(rec, 52, 600);
  hw::PutText(rec, 56, 5, "10:00");
  hw::PutI16(rec, 61, 30);
  hw::PutText(rec, 84, 25, "ANN OTHER");
  hw::PutI16(rec, 109, 30);
  hw::PutU8(rec, 111, 1);
  hw::PutText(rec, 125, 1, "1");
  return rec;
}

// True only when both the read and the write finish. The handlers run in order, so the door's own
// outcomes must stand before std::exception. A failed Check aborts rather than throws, so no
// handler here can swallow it.
bool DropFileSession(const std::string& path, const hw::DropContext& ctx, const char* stepName) {
  hw::DoorSession s;
  s.dropFilePath = path;
  try {
    Check(hw::ReadDropFile(s, ctx), "a drop file of a known kind was not dispatched");
    Check(hw::WriteDropFile(s, ctx), "no writer for the kind the reader set");
    return true;
  } catch (const hw::RuntimeError&) {
  } catch (const hw::MissingDropFile&) {
  } catch (const hw::ShortPcboardSys&) {
  } catch (const hw::DoorExit&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: unexpected exception: %s\n", stepName, e.what());
    std::abort();
  } catch (...) {
    std::fprintf(stderr, "%s: unexpected exception of another type\n", stepName);
    std::abort();
  }
  return false;
}

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    // Unsigned, so that byte E9 prints as \xE9 and not as a sign-extended number too long for hex.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

LocalDoor::LocalDoor() {
  // A static initializer, so the ports are mapped once per process, before the first door is
  // built.
  static const bool mapped = [] {
    for (int port = 1; port <= 15; ++port) {
      setenv(("HATCHWORK_COM" + std::to_string(port)).c_str(), "fd:1000", 1);
    }
    return true;
  }();
  (void)mapped;
  auto keys = std::make_unique<hw::ScriptedTerminal>();
  // Taken before the move empties keys; the door then owns the terminal, and keys_ is valid only
  // while door_ lives.
  keys_ = keys.get();
  door_ = std::make_unique<hw::Door>(clock_, std::move(keys));
  hw::DoorSession& s = door_->session;
  s.localMode = s.screenDisplay = s.ansiGraphics = s.ansiEnabled = true;
  s.userName = "SYSOP";
  s.minutesLeft = 999;
}

void LocalDoor::CheckCursor() const {
  const hw::CellScreen& cells = door_->local.Cells();
  Check(cells.CursorRow() >= 1 && cells.CursorRow() <= 25 && cells.CursorCol() >= 1 &&
            cells.CursorCol() <= 80,
        "the cursor left the screen");
}

}  // namespace hwfuzz
