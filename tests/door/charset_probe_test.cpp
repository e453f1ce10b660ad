// Which character set the caller gets: the setting, and the probe between two
// cursor reports answered by a real terminal emulator in either mode.
#include "door/charset_probe.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "console/charset.hpp"
#include "support/door_harness.hpp"
#include "support/pty_pair.hpp"
#include "support/scoped_env.hpp"

namespace hwtest {
namespace {

enum class Terminal { kUtf8, kCp437 };

struct ProbeCase {
  const char* name;
  std::optional<std::string> setting;
  Terminal terminal;
  bool ansi;
  std::string cursorAt;  // where the door left the caller's cursor first
  hw::Charset expected;
  bool probed;
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class CharsetProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(CharsetProbe, PicksTheTerminalsSetAndLeavesNothingOnItsScreen) {
  const ProbeCase& c = GetParam();
  ScopedEnv setting("HATCHWORK_CHARSET", c.setting);
  DoorHarness h;
  h.Screen().SetUtf8Terminal(c.terminal == Terminal::kUtf8);
  h.OpenLine();
  hw::Door& door = h.Door();
  door.session.ansiGraphics = c.ansi;
  door.session.screenDisplay = true;
  door.serial.Send(c.cursorAt);
  const int row = h.Screen().CursorRow(), col = h.Screen().CursorCol();
  const size_t sentBefore = h.CallerReceived().size();

  ASSERT_EQ(h.Run([&] { hw::DetectCharset(door); }), -1);

  EXPECT_EQ(door.serial.charset(), c.expected);
  const std::string sent = h.CallerReceived().substr(sentBefore);
  EXPECT_EQ(sent.find("\x1b[6n") != std::string::npos, c.probed) << sent;
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(h.Screen().Row(r), "") << "row " << r;
  EXPECT_EQ(h.Screen().CursorRow(), row);
  if (c.cursorAt.find(";80H") == std::string::npos) {
    EXPECT_EQ(h.Screen().CursorCol(), col);
  }
  // The status line says when the caller gets UTF-8.
  EXPECT_EQ(h.LocalText(25, 2, 1), c.expected == hw::Charset::kUtf8 ? "U" : " ");
}

INSTANTIATE_TEST_SUITE_P(
    Door, CharsetProbe,
    ::testing::Values(
        ProbeCase{"auto_utf8", std::nullopt, Terminal::kUtf8, true, "", hw::Charset::kUtf8, true},
        ProbeCase{"auto_cp437", "auto", Terminal::kCp437, true, "", hw::Charset::kCp437, true},
        ProbeCase{"auto_mid_screen", "AUTO", Terminal::kUtf8, true, "\x1b[12;40H",
                  hw::Charset::kUtf8, true},
        // In the last columns one character and two look alike: tried again after CR.
        ProbeCase{"auto_last_column_utf8", std::nullopt, Terminal::kUtf8, true, "\x1b[7;80H",
                  hw::Charset::kUtf8, true},
        ProbeCase{"auto_last_column_cp437", std::nullopt, Terminal::kCp437, true, "\x1b[7;80H",
                  hw::Charset::kCp437, true},
        ProbeCase{"auto_no_ansi", std::nullopt, Terminal::kUtf8, false, "", hw::Charset::kCp437,
                  false},
        ProbeCase{"set_cp437", "cp437", Terminal::kUtf8, true, "", hw::Charset::kCp437, false},
        ProbeCase{"set_utf8", "utf8", Terminal::kCp437, false, "", hw::Charset::kUtf8, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(CharsetProbe, ASilentTerminalGetsCp437) {
  ScopedEnv setting("HATCHWORK_CHARSET", std::nullopt);
  DoorHarness h;
  PtyPair line;  // nobody answers on the other side
  hw::Door& door = h.Door();
  door.serial.OpenWith(hw::MakeFdBackend(line.Slave(), line.Slave(), false, true));
  door.session.ansiGraphics = true;
  hw::DetectCharset(door);
  EXPECT_EQ(door.serial.charset(), hw::Charset::kCp437);
  door.serial.Close();
}

// A UTF-8 caller is sent the characters of the CP437 bytes and what it types
// comes back as CP437.
TEST(CharsetProbe, Utf8CallerSeesCharactersAndTypesCp437) {
  ScopedEnv setting("HATCHWORK_CHARSET", "utf8");
  DoorHarness h;
  h.Screen().SetUtf8Terminal(true);
  h.OpenLine();
  hw::Door& door = h.Door();
  hw::DetectCharset(door);
  door.serial.Send("\xc9\xcd\xbb caf\x82");
  EXPECT_EQ(h.Screen().Row(1), "╔═╗ café");
  EXPECT_NE(h.CallerReceived().find("\xe2\x95\x94"), std::string::npos);

  h.CallerTypes("\xc3\xa9\xe2\x82\xac!");  // é, a euro sign CP437 lacks, !
  std::string typed;
  while (door.serial.CharWaiting()) typed += static_cast<char>(door.serial.ReadChar());
  EXPECT_EQ(typed, "\x82!");
}

}  // namespace
}  // namespace hwtest
