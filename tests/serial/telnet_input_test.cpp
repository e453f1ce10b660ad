/*
 * Feeds telnet byte streams to TelnetInput and checks the two things that come out: the caller's
 * plain input, appended to a string by Feed, and the answers to option requests, fetched with
 * TakeReplies. The parser keeps its state between calls, so each case starts with a new object.
 * Passing false to the constructor turns negotiation off, which leaves the stripping at work but
 * sends nothing.
 */
#include "serial/telnet_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace hw {
namespace {

// Defined first because the strings below are built from it as the program starts.
const std::string kIac = "\xff";
const std::string kWill = kIac + "\xfb", kWont = kIac + "\xfc", kDo = kIac + "\xfd",
                  kDont = kIac + "\xfe";
const std::string kEcho = "\x01", kSga = "\x03", kTtype = "\x18", kNaws = "\x1f";

struct StripCase {
  const char* name;
  std::string in;
  std::string out;
};

// Literals with a NUL inside need the s suffix, or the string would end there. "\xff" and "b" are
// written apart because a hex escape takes in every hex digit that follows. In the negotiation
// case the last 255 is the option byte of WONT, so it must not start a new command.
std::vector<StripCase> StripCases() {
  return {
      {"plain text passes", "Hello 1 2 3", "Hello 1 2 3"},
      {"IAC IAC is byte 255", "a" + kIac + kIac + "b",
       "a\xff"
       "b"},
      {"negotiation dropped", kWill + kEcho + "x" + kDo + kSga + "y" + kWont + kIac, "xy"},
      {"subnegotiation dropped", "a" + kIac + "\xfa\x18\x00VT100"s + kIac + "\xf0" + "b", "ab"},
      {"IAC IAC inside subnegotiation stays inside",
       kIac + "\xfa\x1f" + kIac + kIac + "\x50" + kIac + "\xf0" + "z", "z"},
      {"other commands dropped", kIac + "\xf1" + "a" + kIac + "\xf9" + "b", "ab"},
      {"CR NUL and CR LF are one ENTER each", "A\r\0B\r\nC"s, "A\rB\rC"},
      {"CR CR NUL keeps both CRs", "\r\r\0x"s, "\r\rx"},
      {"NUL and LF alone are kept", "\0A\nB"s, "\0A\nB"s},
  };
}

// Every case is fed whole and split in two at every position: a command cut
// across two reads must be recognised all the same.
TEST(TelnetInput, RemovesCommandsWholeAndSplit) {
  for (const StripCase& c : StripCases()) {
    SCOPED_TRACE(c.name);
    // Cuts at 0 and at the full size leave one piece empty, which is the whole feed. With
    // "A\r\0B\r\nC" cut at 2, the first piece ends in CR and the NUL opening the second must still
    // be dropped.
    for (size_t cut = 0; cut <= c.in.size(); ++cut) {
      TelnetInput telnet(false);
      std::string out;
      telnet.Feed(std::string_view(c.in).substr(0, cut), out);
      telnet.Feed(std::string_view(c.in).substr(cut), out);
      EXPECT_EQ(out, c.out) << "cut at " << cut;
    }
  }
}

// Every state has to survive a call here: the subnegotiation goes, the doubled 255 gives one, DONT
// ECHO goes, and CR NUL leaves CR.
TEST(TelnetInput, OneByteAtATime) {
  const std::string in =
      "x" + kIac + "\xfa\x18\x01" + kIac + "\xf0" + kIac + kIac + kDont + kEcho + "\r\0y"s;
  TelnetInput telnet;
  std::string out;
  for (char ch : in) telnet.Feed(std::string_view(&ch, 1), out);
  EXPECT_EQ(out, "x\xff\ry");
}

struct NegotiationCase {
  const char* name;
  std::string fromClient;
  std::string replies;
};

// After the door's offers (WILL ECHO, WILL SGA, DO SGA).
TEST(TelnetInput, AgreesToItsOffersAndRefusesTheRestOnce) {
  // DO is refused with WONT and WILL with DONT. In the switched-off case five commands get two
  // answers: the first DONT ECHO gives WONT ECHO, and WONT SGA gives DONT SGA.
  const NegotiationCase cases[] = {
      {"the client agrees: nothing to answer", kDo + kEcho + kDo + kSga + kWill + kSga, ""},
      {"a request the door does not do is refused", kDo + kTtype + kWill + kNaws,
       kWont + kTtype + kDont + kNaws},
      {"the same request again is not answered again",
       kDo + kTtype + kDo + kTtype + kWill + kNaws + kWill + kNaws, kWont + kTtype + kDont + kNaws},
      {"switched off: acknowledged once, no loop",
       kDont + kEcho + kDo + kEcho + kDont + kEcho + kWont + kSga + kWill + kSga,
       kWont + kEcho + kDont + kSga},
      {"a refusal of what the door never had is not answered", kWont + kTtype + kDont + kNaws, ""},
  };
  for (const NegotiationCase& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetInput telnet;
    // Offers comes before Feed, as the expected replies count on the offers having been made.
    EXPECT_EQ(telnet.Offers(), kWill + kEcho + kWill + kSga + kDo + kSga);
    std::string out;
    telnet.Feed(c.fromClient, out);
    EXPECT_EQ(out, "");
    EXPECT_EQ(telnet.TakeReplies(), c.replies);
    // Taking the replies empties them, so none can be sent twice.
    EXPECT_EQ(telnet.TakeReplies(), "");
  }
}

TEST(TelnetInput, NegotiationOffSendsNothing) {
  TelnetInput telnet(false);
  EXPECT_EQ(telnet.Offers(), "");
  std::string out;
  telnet.Feed(kDo + kTtype + kWill + kNaws + "1\r\n", out);
  // The LF after CR is dropped even with negotiation off.
  EXPECT_EQ(out, "1\r");
  EXPECT_EQ(telnet.TakeReplies(), "");
}

}  // namespace
}  // namespace hw
