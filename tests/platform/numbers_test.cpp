/*
 * Checks conversion between text and integers, plus the trimming, case and padding helpers. Text
 * conversion reads the leading number, ignores what follows it, rounds halves to the even
 * neighbour and yields 0 when there is no number; a rounded result outside the target type raises
 * kErrOverflow. One table runs through both the 16-bit and the 32-bit conversion, and separate
 * tests cover the wider range and the overflows.
 */
#include "platform/numbers.hpp"

#include <gtest/gtest.h>

#include "platform/errors.hpp"

namespace hw {
namespace {

struct ConversionCase {
  std::string text;
  int32_t expected;
};

TEST(TextToNumber, LeadingNumberRoundedHalfToEven) {
  // Zeros in front of 12 must not count as overflow, however many there are; after a decimal point
  // they leave a fraction far below one half, so the result stays 1.
  const std::string manyZeros(3000, '0');
  const ConversionCase cases[] = {
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"+", 0},
      {".", 0},
      {"- 5", 0},
      {"42", 42},
      {"   42", 42},
      {"\t7", 7},
      {"+7", 7},
      {"-7", -7},
      {"12abc", 12},
      {"12 34", 12},
      {"1e3", 1},
      {"5.", 5},
      {"2.5", 2},
      {"3.5", 4},
      {"-2.5", -2},
      {"-3.5", -4},
      {"0.5", 0},
      {".5", 0},
      {"1.5", 2},
      {"2.51", 3},
      {"2.5000001", 3},
      {"2.4999999", 2},
      {"2.50000", 2},
      {"-0.7", -1},
      {manyZeros + "12", 12},
      {"1." + manyZeros + "1", 1},
      {"32767", 32767},
      {"-32768", -32768},
      {"32767.4", 32767},
      {"-32768.5", -32768},
  };
  // Both conversions share the table, so each expected value has to fit in 16 bits.
  for (const auto& c : cases) {
    EXPECT_EQ(TextToInt16(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(TextToInt32(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(TextToNumber, Int32Range) {
  EXPECT_EQ(TextToInt32("2147483647"), 2147483647);
  EXPECT_EQ(TextToInt32("-2147483648"), INT32_MIN);
  // The tie goes to the even -2147483648, which still fits.
  EXPECT_EQ(TextToInt32("-2147483648.5"), INT32_MIN);
  EXPECT_EQ(TextToInt32("40000"), 40000);
}

// Returns the number of the RuntimeError, or 0 when the conversion succeeds. The plain function
// pointer accepts the callers' lambdas because they capture nothing.
int16_t ErrorOf(void (*convert)(const std::string&), const std::string& text) {
  try {
    convert(text);
  } catch (const RuntimeError& e) {
    return e.number;
  }
  return 0;
}

TEST(TextToNumber, ValuesOutsideTheFieldOverflow) {
  const std::string hugeDigits(5000, '9');
  // Range is judged after rounding: 32767.5 ties to the even 32768 and overflows, while 32767.4
  // gives 32767.
  const std::string int16Overflows[] = {"32768",    "-32769",   "32767.5",
                                        "  +40000", hugeDigits, "-" + hugeDigits};
  for (const auto& text : int16Overflows) {
    EXPECT_EQ(ErrorOf([](const std::string& t) { TextToInt16(t); }, text), kErrOverflow)
        << text.substr(0, 20);
  }
  const std::string int32Overflows[] = {"2147483648", "-2147483649", "2147483647.5", hugeDigits,
                                        hugeDigits + ".5"};
  for (const auto& text : int32Overflows) {
    EXPECT_EQ(ErrorOf([](const std::string& t) { TextToInt32(t); }, text), kErrOverflow)
        << text.substr(0, 20);
  }
}

TEST(NumberToText, PrintedFileAndLeadingBlankForms) {
  struct Case {
    int64_t value;
    const char* printed;
    const char* plain;
    const char* leadingBlank;
  };
  const Case cases[] = {
      {0, " 0 ", "0", " 0"},
      {5, " 5 ", "5", " 5"},
      {-5, "-5 ", "-5", "-5"},
      {120, " 120 ", "120", " 120"},
      {-2147483648LL, "-2147483648 ", "-2147483648", "-2147483648"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.printed);
    EXPECT_EQ(PlainNumber(c.value), c.plain);
    EXPECT_EQ(LeadingBlankNumber(c.value), c.leadingBlank);
  }
}

TEST(TextShaping, TrimsTouchOnlySpaces) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(TrimLeft("  a  "), "a  ");
  EXPECT_EQ(TrimRight("  a  "), "  a");
  // A tab is kept here, although the number conversions skip a leading one.
  EXPECT_EQ(Trim("\ta\t"), "\ta\t");
  EXPECT_EQ(Trim("    "), "");
  EXPECT_EQ(Trim(""), "");
}

TEST(TextShaping, CaseChangesAsciiOnly) {
  // 0x81 and 0x9A are CP437 u-umlaut and U-umlaut: left alone.
  EXPECT_EQ(Upper("abc xyz 09 \x81"), "ABC XYZ 09 \x81");
  // @ and [ sit right beside A and Z in ASCII, so a range that is off by one would change them.
  EXPECT_EQ(Lower("ABC XYZ @[ \x9A"), "abc xyz @[ \x9A");
}

TEST(TextShaping, FieldsAndDigits) {
  EXPECT_EQ(PadField("abc", 5), "abc  ");
  EXPECT_EQ(PadField("abcdef", 3), "abc");
  EXPECT_EQ(PadField("", 2), "  ");
  EXPECT_EQ(PadLeft("120", 10), "       120");
  // Unlike PadField, PadLeft does not cut a text longer than the width.
  EXPECT_EQ(PadLeft("12345", 3), "12345");
  EXPECT_EQ(TwoDigits(3), "03");
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(59), "59");
  // Two is a minimum width, so a full year keeps its four digits.
  EXPECT_EQ(TwoDigits(1995), "1995");
}

}  // namespace
}  // namespace hw
