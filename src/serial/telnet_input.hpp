#pragma once
// Telnet on the caller's line: commands taken out of the input stream, the
// door's opening offers, and the refusals of what the door does not do. The
// state lives with the line so that a command split across two reads is still
// recognised.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hw {

class TelnetInput {
 public:
  // negotiate false: commands are only taken out, nothing is ever answered (for
  // a host that has done the negotiation itself).
  explicit TelnetInput(bool negotiate = true) : negotiate_(negotiate) {}

  // IAC WILL ECHO, IAC WILL SGA, IAC DO SGA: the door echoes and the line runs a
  // character at a time, as BBSes have it. Empty when negotiation is off. The
  // client's agreement to these is not answered again.
  std::string Offers();

  // Appends the data bytes of `in` to `out`: IAC IAC gives byte 255; IAC WILL,
  // WONT, DO, DONT and their option byte, IAC SB ... IAC SE, and every other
  // IAC command are dropped; the NUL or LF after a CR is dropped (CR NUL and
  // CR LF are one ENTER). Requests are answered through TakeReplies.
  void Feed(std::string_view in, std::string& out);

  // The answers owed to the client since the last call (refusals, and the
  // acknowledgement of an option it switched off).
  std::string TakeReplies();

 private:
  void Negotiation(uint8_t verb, uint8_t option);
  void Reply(uint8_t verb, uint8_t option);

  bool negotiate_;
  int state_ = 0;
  uint8_t verb_ = 0;
  // Per option: what the door does (WILL), what it asked the client to do (DO),
  // and the answers already sent, one bit per verb: no option is answered with
  // the same verb twice, so no two peers can loop.
  std::array<bool, 256> weWill_{};
  std::array<bool, 256> theyDo_{};
  std::array<uint8_t, 256> answered_{};
  std::string replies_;
};

}  // namespace hw
