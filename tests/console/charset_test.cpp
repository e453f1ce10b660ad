// The caller's character set: CP437 out as UTF-8, UTF-8 in as CP437.
#include "console/charset.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Charset, SettingNamesEitherSetAnythingElseMeansFindOut) {
  EXPECT_EQ(hw::CharsetSetting("cp437"), hw::Charset::kCp437);
  EXPECT_EQ(hw::CharsetSetting("CP437"), hw::Charset::kCp437);
  EXPECT_EQ(hw::CharsetSetting("utf8"), hw::Charset::kUtf8);
  EXPECT_EQ(hw::CharsetSetting("UTF-8"), hw::Charset::kUtf8);
  for (const char* other : {"", "auto", "latin1", "utf"}) {
    EXPECT_EQ(hw::CharsetSetting(other), std::nullopt) << other;
  }
}

TEST(Charset, HighBytesBecomeTheirCharactersControlsStayControls) {
  std::string out;
  hw::AppendCp437AsUtf8(out, "\x1b[1;37m\xc9\xcd\xbb\r\n\x82\xdb\x07\b\xff");
  EXPECT_EQ(out, "\x1b[1;37m╔═╗\r\né█\x07\b\u00a0");
}

struct DecodeCase {
  std::vector<std::string> reads;  // what arrives, read by read
  std::string cp437;
};

class Utf8Input : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Input, ComesInAsCp437) {
  hw::Utf8Decoder decoder;
  std::string out;
  for (const auto& read : GetParam().reads) decoder.Append(read, out);
  EXPECT_EQ(out, GetParam().cp437);
}

INSTANTIATE_TEST_SUITE_P(
    Charset, Utf8Input,
    ::testing::Values(DecodeCase{{"caf\xc3\xa9\r"}, "caf\x82\r"},
                      // a character split across two reads
                      DecodeCase{{"\xc3", "\xa9", "\xe2\x95", "\x94"}, "\x82\xc9"},
                      // characters the code page lacks are dropped
                      DecodeCase{{"a\xe2\x82\xac"
                                  "b\xf0\x9f\x98\x80"
                                  "c"},
                                 "abc"},
                      // malformed: a stray continuation, a sequence cut by ASCII, an overlong
                      DecodeCase{{"\xa9x\xc3y\xc0\xafz"}, "xyz"},
                      DecodeCase{{"\x1b[A\xc2\xa0"}, "\x1b[A\xff"}));

}  // namespace
