/*
 * Stores fixed-width keys and their values as lines of text. Get, Lines and Update each parse the
 * file afresh, so no contents are held between calls. Get and Update pad the caller's key to
 * keyWidth_ first, because it is compared with the padded text in the file. Update holds one lock
 * from its read to the replacement of the file; Get and Lines take none.
 */
#include "game/side_file.hpp"

#include <string_view>
#include <vector>

#include "game/player_record.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"

namespace zq {

namespace {

struct Line {
  std::string key, value;
};

std::vector<Line> ReadLines(const std::string& name, size_t keyWidth) {
  std::vector<Line> lines;
  if (!hw::FileLength(name)) return lines;
  for (const std::string& text : hw::ReadTextLines(name)) {
    if (text.size() <= keyWidth) continue;  // nothing after the key: not ours
    // The character at keyWidth is the blank and is skipped unchecked: with width 3, "AB  7" gives
    // key "AB " and value "7".
    lines.push_back({text.substr(0, keyWidth), text.substr(keyWidth + 1)});
  }
  return lines;
}

std::string LockName(const std::string& name) {
  const size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ".LCK";
}

}  // namespace

std::string PlayerKey(const std::string& userName) {
  std::string key = hw::Upper(hw::Trim(userName.substr(0, player_layout::kNameWidth)));
  for (char& c : key) {
    // Without the cast, bytes above 127 would be negative where char is signed and would turn into
    // "?" too.
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return hw::PadField(key, player_layout::kNameWidth);
}

std::string SideFile::Key(const std::string& key) const { return hw::PadField(key, keyWidth_); }

std::vector<std::pair<std::string, std::string>> SideFile::Lines() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Line& line : ReadLines(name_, keyWidth_)) out.emplace_back(line.key, line.value);
  return out;
}

std::optional<std::string> SideFile::Get(const std::string& key) const {
  const std::string wanted = Key(key);
  for (const Line& line : ReadLines(name_, keyWidth_)) {
    if (line.key == wanted) return line.value;
  }
  return std::nullopt;
}

std::string SideFile::Update(const std::string& key, const Make& make, const Keep& keep) {
  const std::string wanted = Key(key);
  // Taken before the read: a line another node wrote between our read and our write would
  // otherwise be lost.
  hw::FileLock lock(LockName(name_));
  const std::vector<Line> lines = ReadLines(name_, keyWidth_);
  std::optional<std::string> old;
  for (const Line& line : lines) {
    if (line.key == wanted && !old) old = line.value;
  }
  std::string value = make(old);
  const auto entry = [](const std::string& k, const std::string& v) {
    std::string text = k;
    text += ' ';
    text += v;
    return text;
  };
  std::vector<std::string> out;
  bool placed = false;
  for (const Line& line : lines) {
    if (line.key == wanted) {
      if (!placed) out.push_back(entry(wanted, value));
      // Further lines with the same key are dropped here, so duplicates shrink to one; keep is not
      // asked about this key.
      placed = true;
    } else if (!keep || keep(line.key, line.value)) {
      out.push_back(entry(line.key, line.value));
    }
  }
  if (!placed) out.push_back(entry(wanted, value));
  hw::WriteTextFileAtomic(name_, out);
  return value;
}

}  // namespace zq
