#pragma once
// Byte parser for the output the door writes to its local console: splits the
// stream into printable bytes and escape sequences. It knows nothing of screens;
// the console device applies what it emits. Unknown sequences are dropped.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace hw {

struct AnsiSink {
  std::function<void(uint8_t)> print;  // a byte to show (controls included)
  // A complete CSI sequence: parameters (missing ones as -1) and the final byte.
  std::function<void(const std::vector<int>&, char)> csi;
};

class AnsiParser {
 public:
  // Longest sequence kept: more parameters than this, or a parameter above
  // kMaxParamValue, and the sequence is still consumed but not dispatched.
  static constexpr size_t kMaxParams = 16;
  static constexpr int kMaxParamValue = 9999;

  explicit AnsiParser(AnsiSink sink);
  void Feed(std::string_view bytes);

 private:
  enum class State { kGround, kEscape, kCsi };
  void Ground(uint8_t byte);
  void Csi(uint8_t byte);
  void StartCsi();
  void EndParam();

  AnsiSink sink_;
  State state_ = State::kGround;
  std::vector<int> params_;
  int current_ = -1;
  bool overlong_ = false;
  bool ignored_ = false;  // private or intermediate bytes: consume, do not dispatch
};

}  // namespace hw
