#pragma once
// A small text file of the game beside PLAYERS.DAT, one line per player (and
// pack): a key of fixed width, a blank, the value. PLAYERS.DAT's records keep
// their layout; what the optional rules must remember per player lives here.
// Rewritten whole (temporary file and rename) under the lock file NAME.LCK, so
// nodes saving at the same moment keep each other's lines.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zq {

// The key of a player: the name as PLAYERS.DAT compares it (cut to its field,
// trimmed, upper-cased), control bytes made "?" so that a name never breaks a
// line, padded to the name field's width.
std::string PlayerKey(const std::string& userName);

class SideFile {
 public:
  // keyWidth: the width of every key written (longer keys are cut).
  SideFile(std::string name, size_t keyWidth) : name_(std::move(name)), keyWidth_(keyWidth) {}
  // The value kept under key, nullopt when none (or no file).
  std::optional<std::string> Get(const std::string& key) const;
  // Every line as key (blanks kept) and value, in file order.
  std::vector<std::pair<std::string, std::string>> Lines() const;
  // Sets key's value to what make returns from the value kept now (read under
  // the lock); lines for which keep (key, value) is false are dropped on the
  // way (stale lines of an earlier day). Returns the value written.
  using Make = std::function<std::string(const std::optional<std::string>&)>;
  using Keep = std::function<bool(const std::string&, const std::string&)>;
  std::string Update(const std::string& key, const Make& make, const Keep& keep = {});

 private:
  std::string Key(const std::string& key) const;
  std::string name_;
  size_t keyWidth_;
};

}  // namespace zq
