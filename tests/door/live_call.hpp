#pragma once
// A remote DOOR.SYS call already through start-up, for the tests of what happens
// while the door waits: the caller on the harness's pty, the sysop's scripted
// keyboard, the fake clock.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "door/input.hpp"
#include "door/open_door.hpp"
#include "support/door_harness.hpp"

namespace hwtest {

class LiveCall : public ::testing::Test {
 protected:
  // The call starts at `start` on the fake clock with `minutes` left.
  void StartCall(hw::LocalTime start = {2026, 3, 21, 14, 3, 0, 0}, int minutes = 45,
                 bool ansi = true) {
    harness_.reset();  // one harness at a time: each owns the COM1 setting
    harness_ = std::make_unique<DoorHarness>(start);
    const std::string tail = H().WriteDoorSysSetup("JOHN DOE", minutes, ansi);
    ASSERT_EQ(H().Run([&] { hw::OpenDoor(H().Door(), tail); }), -1);
    S().ansiGraphics = ansi;
    S().ansiEnabled = true;
    S().programTitle = "ZQ TRIVIA ";
    S().programName = "ZQKWZ1";
  }

  DoorHarness& H() { return *harness_; }
  hw::Door& D() { return harness_->Door(); }
  hw::DoorSession& S() { return harness_->Door().session; }

  // One GetInput; the exit code of the end of the call, or -1 when it returned.
  int Input(const hw::InputOptions& opt) {
    return H().Run([&] { hw::GetInput(D(), opt); });
  }

  // Line n (1-based) of the DOOR.SYS in the installation folder, "" past its end.
  std::string DoorSysLine(size_t n) {
    std::istringstream in(H().Dir().Read("DOOR.SYS"));
    std::string line;
    for (size_t i = 1; std::getline(in, line); ++i) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (i == n) return line;
    }
    return "";
  }

  static size_t Count(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size())) {
      ++n;
    }
    return n;
  }

  // The answer prompt of a question.
  static hw::InputOptions AnswerPrompt(int32_t timeoutSeconds = 120) {
    return {.maxLength = 0,
            .timeoutSeconds = timeoutSeconds,
            .echoFg = 3,
            .echoBg = 0,
            .returnAtMax = 1,
            .prompt = "YOUR ANSWER =====> ",
            .promptFg = 11,
            .promptBg = 0,
            .promptRow = 21,
            .promptCol = 4,
            .echo = 1};
  }

 private:
  std::unique_ptr<DoorHarness> harness_;
};

}  // namespace hwtest
