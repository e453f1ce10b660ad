#include "serial/telnet_input.hpp"

#include <cstdint>

namespace hw {
namespace {

// WILL (251) to DONT (254) all take one option byte.
constexpr uint8_t kIac = 255, kDont = 254, kWill = 251, kSb = 250, kSe = 240;

enum State : int {
  kData = 0,
  kAfterIac,     // IAC seen
  kOption,       // WILL/WONT/DO/DONT seen: the option byte follows
  kSub,          // inside SB ... IAC SE
  kSubAfterIac,  // IAC seen inside a subnegotiation
  kAfterCr,      // CR seen on a telnet line: a NUL here is padding
};

}  // namespace

void StripTelnet(std::string_view in, int& state, bool crNul, std::string& out) {
  for (char ch : in) {
    const auto b = static_cast<uint8_t>(ch);
    switch (state) {
      case kAfterCr:
        if (b == 0) {
          state = kData;
          break;
        }
        [[fallthrough]];
      case kData:
        if (b == kIac) {
          state = kAfterIac;
        } else {
          out.push_back(ch);
          state = (crNul && b == '\r') ? kAfterCr : kData;
        }
        break;
      case kAfterIac:
        if (b == kIac) {
          out.push_back(ch);
          state = kData;
        } else if (b >= kWill && b <= kDont) {
          state = kOption;
        } else if (b == kSb) {
          state = kSub;
        } else {
          state = kData;  // NOP, GA, AYT, a stray SE, ...: two bytes, no data
        }
        break;
      case kOption:
        state = kData;
        break;
      case kSub:
        if (b == kIac) state = kSubAfterIac;
        break;
      case kSubAfterIac:
        state = (b == kSe) ? kData : kSub;
        break;
      default:
        state = kData;
        break;
    }
  }
}

}  // namespace hw
