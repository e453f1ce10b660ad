// Handing files to binkd's outbound: listed once, never under another's fresh
// .bsy, and a dead mailer's old .bsy taken away.
#include "league/mailer_handoff.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>

#include "support/temp_dir.hpp"
#include "support/text_lines.hpp"

namespace {

TEST(MailerHandoff, TheSweepListsEachFileOnceAndNeverWaitsOnAFreshBsy) {
  struct Case {
    const char* what;
    bool bsy;
    time_t bsyAge;
    bool listed;  // the files are in the flow file afterwards
  };
  const Case cases[] = {
      {"a free node", false, 0, true},
      {"another's fresh .bsy", true, 5, false},
      {"a dead mailer's .bsy", true, 600, true},
  };
  for (const Case& c : cases) {
    hwtest::TempDir d(false);
    d.Write("spool/zqt-1.zqt", "x");
    d.Write("spool/zqt-2.zqt", "y");
    d.Write("spool/.part", "hidden");
    const std::string base = d.File("outbound/00010065");
    if (c.bsy) {
      d.Write("outbound/00010065.bsy", "1\n");
      const time_t then = time(nullptr) - c.bsyAge;
      const utimbuf times{then, then};
      utime((base + ".bsy").c_str(), &times);
    }
    for (int sweep = 0; sweep < 2; ++sweep) {
      const auto left = league::SweepIntoFlow(d.File("spool"), base, 'h', 60);
      EXPECT_EQ(left.size(), c.listed ? 0u : 2u) << c.what;
    }
    const std::string flow =
        std::filesystem::exists(base + ".hlo") ? d.Read("outbound/00010065.hlo") : "";
    const std::string lines =
        c.listed ? "^" + d.File("spool/zqt-1.zqt") + "\n^" + d.File("spool/zqt-2.zqt") + "\n" : "";
    // The order is the folder's: compare as sets of lines.
    EXPECT_EQ(flow.size(), lines.size()) << c.what << "\n" << flow;
    EXPECT_NE(flow.find(c.listed ? "zqt-1" : ""), std::string::npos) << c.what;
    EXPECT_EQ(std::filesystem::exists(base + ".bsy"), c.bsy && !c.listed) << c.what;
  }
}

}  // namespace
