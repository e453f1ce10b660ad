/*
 * Provides two terminals that need no real screen: one that shows nothing and has no keys, and one
 * that replays queued keys. The second pairs its queue with a pipe, so a loop waiting on
 * descriptors wakes for scripted keys.
 */
#include "console/local_terminal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace hw {

namespace {

class HeadlessTerminal : public LocalTerminal {
 public:
  void Present(const CellScreen&) override {}
  std::optional<std::string> ReadKey() override { return std::nullopt; }
  int KeyFd() const override { return -1; }
  void Beep() override {}
  void Suspend() override {}
  void Resume() override {}
  bool Attached() const override { return false; }
  void Shutdown() override {}
};

}  // namespace

std::unique_ptr<LocalTerminal> MakeHeadlessTerminal() {
  return std::make_unique<HeadlessTerminal>();
}

ScriptedTerminal::ScriptedTerminal() {
  int ends[2];
  // Non-blocking, so neither a write to a full pipe nor a read from an empty one can stall the
  // program.
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe for scripted keys");
  }
  keysIn_.reset(ends[0]);
  keysOut_.reset(ends[1]);
}

// One byte in the pipe per queued key, so the descriptor stays readable exactly
// as long as keys are waiting.
void ScriptedTerminal::PushKey(std::string keyText) {
  keys_.push_back(std::move(keyText));
  const char byte = 'k';
  [[maybe_unused]] ssize_t n = write(keysOut_.get(), &byte, 1);
}

std::optional<std::string> ScriptedTerminal::ReadKey() {
  // Returns before touching the pipe, so a byte is taken out only together with a key.
  if (keys_.empty()) return std::nullopt;
  std::string key = std::move(keys_.front());
  keys_.erase(keys_.begin());
  char byte;
  [[maybe_unused]] ssize_t n = read(keysIn_.get(), &byte, 1);
  return key;
}

}  // namespace hw
