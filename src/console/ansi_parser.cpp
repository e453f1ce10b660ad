#include "console/ansi_parser.hpp"

#include <utility>

namespace hw {

namespace {

constexpr uint8_t kEsc = 0x1B, kCan = 0x18, kSub = 0x1A;

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }
bool IsPrivate(uint8_t b) { return b >= 0x3C && b <= 0x3F; }       // < = > ?
bool IsIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }  // space to /
bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

}  // namespace

AnsiParser::AnsiParser(AnsiSink sink) : sink_(std::move(sink)) {}

void AnsiParser::Feed(std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    switch (state_) {
      case State::kGround:
        Ground(byte);
        break;
      case State::kEscape:
        // Only CSI is understood; ESC with any other byte is swallowed whole,
        // and a second ESC starts over.
        if (byte == '[') {
          StartCsi();
        } else if (byte != kEsc) {
          state_ = State::kGround;
        }
        break;
      case State::kCsi:
        Csi(byte);
        break;
    }
  }
}

void AnsiParser::Ground(uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (sink_.print) {
    sink_.print(byte);
  }
}

void AnsiParser::StartCsi() {
  state_ = State::kCsi;
  params_.clear();
  current_ = -1;
  overlong_ = false;
  ignored_ = false;
}

void AnsiParser::EndParam() {
  if (params_.size() < kMaxParams) {
    params_.push_back(current_);
  } else {
    overlong_ = true;
  }
  current_ = -1;
}

void AnsiParser::Csi(uint8_t byte) {
  if (IsDigit(byte)) {
    const int digit = byte - '0';
    current_ = current_ < 0 ? digit : current_ * 10 + digit;
    if (current_ > kMaxParamValue) {
      overlong_ = true;
      current_ = kMaxParamValue;
    }
  } else if (byte == ';') {
    EndParam();
  } else if (byte == ':' || IsPrivate(byte) || IsIntermediate(byte)) {
    ignored_ = true;
  } else if (IsFinal(byte)) {
    EndParam();
    state_ = State::kGround;
    if (!overlong_ && !ignored_ && sink_.csi) sink_.csi(params_, static_cast<char>(byte));
  } else if (byte == kEsc) {
    state_ = State::kEscape;                  // a new sequence replaces the unfinished one
  } else if (byte == kCan || byte == kSub) {  // NOLINT(bugprone-branch-clone): CAN and SUB
    // are controls too, but they end the sequence rather than act inside it.
    state_ = State::kGround;  // cancelled
  } else if (byte < 0x20) {
    if (sink_.print) sink_.print(byte);  // controls act inside a sequence, as on a VT
  } else {
    state_ = State::kGround;  // DEL or an 8-bit byte: the sequence is malformed, drop it
  }
}

}  // namespace hw
