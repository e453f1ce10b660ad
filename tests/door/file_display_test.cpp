// Showing files: ShowFile's 256-byte blocks and its stop keys, ShowAnsiFile's
// pages and positioned files, and a missing file.
#include "door/file_display.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/live_call.hpp"
#include "serial/serial.hpp"

namespace hwtest {
namespace {

class FileDisplayTest : public LiveCall {
 protected:
  ~FileDisplayTest() override {
    if (peer_ >= 0) close(peer_);
  }

  // Moves the door's line onto a packet socket, so that every send the door
  // makes arrives as one packet of its own.
  void UsePacketLine() {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    D().serial.Close();
    D().serial.OpenWith(hw::MakeFdBackend(fds[0], fds[0], true, true));
    if (peer_ >= 0) close(peer_);
    peer_ = fds[1];
    fcntl(peer_, F_SETFL, fcntl(peer_, F_GETFL) | O_NONBLOCK);
    PacketSizes();  // the telnet offers a socket line starts with
  }

  std::vector<size_t> PacketSizes() {
    std::vector<size_t> sizes;
    char buf[4096];
    for (;;) {
      const ssize_t n = recv(peer_, buf, sizeof buf, 0);
      if (n <= 0) break;
      sizes.push_back(static_cast<size_t>(n));
    }
    return sizes;
  }

  void PeerSends(const std::string& bytes) {
    ASSERT_EQ(send(peer_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }

  int peer_ = -1;
};

TEST_F(FileDisplayTest, ShowFileSendsBlocksOf256Bytes) {
  struct Case {
    size_t size;
    std::vector<size_t> blocks;
  } cases[] = {{0, {}}, {256, {256}}, {257, {256, 1}}, {600, {256, 256, 88}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    StartCall();
    UsePacketLine();
    H().Dir().Write("SCREEN.DAT", std::string(c.size, 'a'));
    std::string name = "  screen.dat ";
    ASSERT_EQ(H().Run([&] { hw::ShowFile(D(), name, 0, 1); }), -1);
    EXPECT_EQ(name, "screen.dat");
    EXPECT_EQ(PacketSizes(), c.blocks);
  }
}

TEST_F(FileDisplayTest, StopKeysEndTheDisplayBetweenBlocks) {
  struct Case {
    const char* name;
    std::string callerByte;  // sent after the first block
    std::string sysopKey;    // pressed after the first block
    int16_t abortable;
    std::vector<size_t> blocks;
  } cases[] = {
      {"caller's q", "q", "", 1, {256}},     {"caller's X", "X", "", 1, {256}},
      {"caller's blank", " ", "", 1, {256}}, {"another byte", "z", "", 1, {256, 256, 88}},
      {"sysop's key", "", "a", 1, {256}},    {"not abortable", "q", "a", 0, {256, 256, 88}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartCall();
    UsePacketLine();
    H().Dir().Write("SCREEN.DAT", std::string(600, 'a'));
    bool first = true;
    D().stepBoundary = [&, inner = D().stepBoundary](hw::Door& door) {
      if (first) {
        first = false;
        if (!c.callerByte.empty()) PeerSends(c.callerByte);
        if (!c.sysopKey.empty()) H().Keys().PushKey(c.sysopKey);
      }
      if (inner) inner(door);
    };
    ASSERT_EQ(H().Run([&] { hw::ShowFile(D(), "SCREEN.DAT", 0, c.abortable); }), -1);
    EXPECT_EQ(PacketSizes(), c.blocks);
  }
}

TEST_F(FileDisplayTest, WaitForAStopKeyAfterTheFile) {
  StartCall();
  H().Dir().Write("SCREEN.DAT", "hello");
  H().CallerTypesAt(3000, "a");
  H().CallerTypesAt(5000, "Q");
  const int64_t started = H().Clock().ElapsedMs();
  ASSERT_EQ(H().Run([&] { hw::ShowFile(D(), "SCREEN.DAT", 2, 0); }), -1);
  EXPECT_GE(H().Clock().ElapsedMs() - started, 5000);
  EXPECT_NE(H().CallerReceived().find("hello"), std::string::npos);
}

TEST_F(FileDisplayTest, MissingFileIsReported) {
  for (const bool ansiFile : {false, true}) {
    SCOPED_TRACE(ansiFile);
    StartCall();
    const int64_t started = H().Clock().ElapsedMs();
    ASSERT_EQ(H().Run([&] {
      if (ansiFile) {
        hw::ShowAnsiFile(D(), "NOPE.DAT", 1, 1);
      } else {
        hw::ShowFile(D(), "NOPE.DAT", 1, 1);
      }
    }),
              -1);
    EXPECT_NE(H().CallerReceived().find("File not found!\a"), std::string::npos);
    EXPECT_GE(H().Clock().ElapsedMs() - started, 1900);
  }
}

TEST_F(FileDisplayTest, AnsiFilePagesEveryTwentyOneLines) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;  // to each continue-or-exit prompt
    size_t prompts;
    std::string lastLine;
  } cases[] = {
      {"goes on twice", {"\r", "x"}, 2, "Line 50"},
      {"stops with e", {"e"}, 1, "Line 21"},
      {"stops with E", {"\r", "E"}, 2, "Line 42"},
  };
  std::string file;
  for (int i = 1; i <= 50; ++i) file += "Line " + std::to_string(i) + "\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartCall();
    H().Dir().Write("HELP.DAT", file);
    for (size_t i = 0; i < c.answers.size(); ++i) {
      H().CallerTypesAt(1000 * static_cast<int64_t>(i + 1), c.answers[i]);
    }
    ASSERT_EQ(H().Run([&] { hw::ShowAnsiFile(D(), "HELP.DAT", 0, 1); }), -1);
    const std::string got = H().CallerReceived();
    EXPECT_EQ(Count(got, ") to Continue or ("), c.prompts);
    EXPECT_NE(got.find(c.lastLine + std::string(1, '\0') + "\r\n"), std::string::npos);
    const size_t lastNumber = std::stoul(c.lastLine.substr(5));
    if (lastNumber < 50) {
      EXPECT_EQ(got.find("Line " + std::to_string(lastNumber + 1) + std::string(1, '\0')),
                std::string::npos);
    }
    // Each page after the first starts on a cleared screen.
    const size_t page2 = got.find("Line 22");
    if (page2 != std::string::npos) {
      EXPECT_LT(got.rfind("\x1b[2J", page2), page2);
      EXPECT_GT(got.rfind("\x1b[2J", page2), got.find("Line 21"));
    }
  }
}

TEST_F(FileDisplayTest, PositionedAnsiFileGoesOutInOnePiece) {
  StartCall();
  H().Dir().Write("0001.DAT", "\x1b[sfirst\r\nsecond\r\n\x1b[2;5Hthird\r\n");
  ASSERT_EQ(H().Run([&] { hw::ShowAnsiFile(D(), "0001.DAT", 0, 1); }), -1);
  const std::string got = H().CallerReceived();
  EXPECT_NE(got.find("\x1b[sfirstsecond\x1b[2;5Hthird" + std::string(1, '\0')), std::string::npos);
  EXPECT_EQ(S().cursorRow, 3);
  EXPECT_EQ(H().Screen().Text(2, 5, 5), "third");
}

// Only a bare cursor movement within one line makes a positioned file, in
// either case and however far into the file; such a file goes out joined,
// without its line ends, however many pieces it is read and sent in.
TEST_F(FileDisplayTest, WhatMakesAPositionedFile) {
  std::string rows;  // 300 lines, far more than is read or sent at once
  std::string joined;
  for (int i = 1; i <= 300; ++i) {
    const std::string row = "Row " + std::to_string(i) + std::string(60, '.');
    rows += row + (i % 2 == 0 ? "\r\n" : "\n");
    joined += row;
  }
  struct Case {
    const char* name;
    std::string file;
    std::string shown;  // what the caller receives
    int16_t cursorRow;  // the line count of a positioned file; paged lines move on from 1
  } cases[] = {
      {"lower-case cursor up after 300 lines", rows + "\x1b[a\r\n",
       joined + "\x1b[a" + std::string(1, '\0'), 301},
      {"save-cursor split by a line end", "\x1b\r\n[s\r\n", "[s" + std::string(1, '\0') + "\r\n",
       3},
      {"cursor up with a count", "\x1b[2A\r\n", "\x1b[2A" + std::string(1, '\0') + "\r\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartCall();
    H().Dir().Write("HELP.DAT", c.file);
    ASSERT_EQ(H().Run([&] { hw::ShowAnsiFile(D(), "HELP.DAT", 0, 1); }), -1);
    const std::string got = H().CallerReceived();
    EXPECT_NE(got.find(c.shown), std::string::npos);
    EXPECT_EQ(S().cursorRow, c.cursorRow);
  }
}

}  // namespace
}  // namespace hwtest
