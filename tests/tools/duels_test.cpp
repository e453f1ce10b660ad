// zqtool duels: the ladder of the duels' log, in the current folder or named.
#include <gtest/gtest.h>

#include "run_tool.hpp"
#include "support/temp_dir.hpp"

namespace {

using tooltest::RunTool;

TEST(Duels, PrintsTheLadderOfTheLogOrSaysWhatIsWrong) {
  hwtest::TempDir d;
  d.Write("DUELS.LOG", "12-25-2026\t19:05\t1\tJOS\x90\t150\t1000\t2\tBOB\t30\t2000\tpoints\r\n");
  const auto run = RunTool({"duels"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("    1  JOS\u00c9 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    2  BOB "), std::string::npos) << run.out;
  const auto missing = RunTool({"duels", "OTHER.LOG"});
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_NE(missing.err.find("OTHER.LOG"), std::string::npos) << missing.err;
}

}  // namespace
