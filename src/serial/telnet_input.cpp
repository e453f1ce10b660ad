#include "serial/telnet_input.hpp"

namespace hw {
namespace {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kSe = 240;
constexpr uint8_t kEcho = 1, kSuppressGoAhead = 3;

enum State : int {
  kData = 0,
  kAfterIac,     // IAC seen
  kOption,       // WILL/WONT/DO/DONT seen: the option byte follows
  kSub,          // inside SB ... IAC SE
  kSubAfterIac,  // IAC seen inside a subnegotiation
  kAfterCr,      // CR seen: a NUL or LF here belongs to it
};

}  // namespace

std::string TelnetInput::Offers() {
  if (!negotiate_) return {};
  weWill_[kEcho] = weWill_[kSuppressGoAhead] = true;
  theyDo_[kSuppressGoAhead] = true;
  return {static_cast<char>(kIac), static_cast<char>(kWill), static_cast<char>(kEcho),
          static_cast<char>(kIac), static_cast<char>(kWill), static_cast<char>(kSuppressGoAhead),
          static_cast<char>(kIac), static_cast<char>(kDo),   static_cast<char>(kSuppressGoAhead)};
}

std::string TelnetInput::TakeReplies() {
  std::string replies;
  replies.swap(replies_);
  return replies;
}

void TelnetInput::Reply(uint8_t verb, uint8_t option) {
  const auto bit = static_cast<uint8_t>(1u << (verb - kWill));
  if (answered_[option] & bit) return;
  answered_[option] |= bit;
  replies_ += {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

// What the door agreed to stays agreed; anything else the client asks for is
// refused. A client that switches off an option the door had on is told it is
// off (the acknowledgement the protocol asks for).
void TelnetInput::Negotiation(uint8_t verb, uint8_t option) {
  if (!negotiate_) return;
  switch (verb) {
    case kDo:
      if (!weWill_[option]) Reply(kWont, option);
      break;
    case kDont:
      if (weWill_[option]) {
        weWill_[option] = false;
        Reply(kWont, option);
      }
      break;
    case kWill:
      if (!theyDo_[option]) Reply(kDont, option);
      break;
    case kWont:
      if (theyDo_[option]) {
        theyDo_[option] = false;
        Reply(kDont, option);
      }
      break;
    default:
      break;
  }
}

void TelnetInput::Feed(std::string_view in, std::string& out) {
  for (char ch : in) {
    const auto b = static_cast<uint8_t>(ch);
    switch (state_) {
      case kAfterCr:
        state_ = kData;
        if (b == 0 || b == '\n') break;
        [[fallthrough]];
      case kData:
        if (b == kIac) {
          state_ = kAfterIac;
        } else {
          out.push_back(ch);
          state_ = b == '\r' ? kAfterCr : kData;
        }
        break;
      case kAfterIac:
        if (b == kIac) {
          out.push_back(ch);
          state_ = kData;
        } else if (b >= kWill && b <= kDont) {
          verb_ = b;
          state_ = kOption;
        } else if (b == kSb) {
          state_ = kSub;
        } else {
          state_ = kData;  // NOP, GA, AYT, a stray SE, ...: two bytes, no data
        }
        break;
      case kOption:
        Negotiation(verb_, b);
        state_ = kData;
        break;
      case kSub:
        if (b == kIac) state_ = kSubAfterIac;
        break;
      case kSubAfterIac:
        state_ = (b == kSe) ? kData : kSub;
        break;
      default:
        state_ = kData;
        break;
    }
  }
}

}  // namespace hw
