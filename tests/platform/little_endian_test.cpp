/*
 * Checks the helpers that read and write integers and blank-padded text at byte offsets inside a
 * std::string record. Values are written and compared with literal bytes, read back from literal
 * bytes, and round-tripped at the limits of their types. The last test covers accesses that do not
 * fit the record, which must raise RuntimeError and leave the record unchanged.
 */
#include "platform/little_endian.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/errors.hpp"

namespace hw {
namespace {

TEST(LittleEndian, ByteOrderOfEachField) {
  std::string rec(12, '\xAA');
  PutU8(rec, 0, 0x7F);
  PutU16(rec, 1, 0x1234);
  PutI16(rec, 3, -2);
  PutI32(rec, 5, 0x12345678);
  PutI32(rec, 8, 0);  // overwrites the top byte of the previous field only
  EXPECT_EQ(rec, std::string("\x7F\x34\x12\xFE\xFF\x78\x56\x34\0\0\0\0", 12));

  // The explicit length keeps the bytes after the embedded NUL. The reads overlap: offset 3 picks
  // FF 00 80 01, which gives 0x018000FF.
  const std::string bytes("\xFF\xFF\xFF\xFF\x00\x80\x01", 7);
  EXPECT_EQ(GetI32(bytes, 0), -1);
  EXPECT_EQ(GetU16(bytes, 0), 0xFFFF);
  EXPECT_EQ(GetI16(bytes, 4), INT16_MIN);
  EXPECT_EQ(GetU16(bytes, 4), 0x8000);
  EXPECT_EQ(GetU8(bytes, 6), 1);
  EXPECT_EQ(GetI32(bytes, 3), static_cast<int32_t>(0x018000FF));
}

TEST(LittleEndian, RoundTripsExtremes) {
  std::string rec(4, '\0');
  for (const int32_t v : {INT32_MIN, -1, 0, 1, INT32_MAX}) {
    PutI32(rec, 0, v);
    EXPECT_EQ(GetI32(rec, 0), v);
  }
  for (const int16_t v : {int16_t{INT16_MIN}, int16_t{-1}, int16_t{0}, int16_t{INT16_MAX}}) {
    PutI16(rec, 2, v);
    EXPECT_EQ(GetI16(rec, 2), v);
  }
}

TEST(LittleEndian, TextFieldsArePaddedOrCut) {
  std::string rec = "[.....]";
  PutText(rec, 1, 5, "ab");
  EXPECT_EQ(rec, "[ab   ]");
  PutText(rec, 1, 5, "abcdefgh");
  EXPECT_EQ(rec, "[abcde]");
  EXPECT_EQ(GetText(rec, 1, 5), "abcde");
  // An empty field may start right at the end, here offset 7 of 7 bytes.
  EXPECT_EQ(GetText(rec, 7, 0), "");
}

TEST(LittleEndian, FieldsOutsideTheRecordAreErrors) {
  const std::string rec(6, '\0');
  std::string out(6, '\0');
  auto errorOf = [](auto f) -> int {
    try {
      f();
    } catch (const RuntimeError& e) {
      return e.number;
    }
    return 0;
  };
  // Adding a field width to this offset wraps around: huge + 2 is 0 and huge + 4 is 2, so a check
  // of the form offset + width <= size would accept both.
  const size_t huge = SIZE_MAX - 1;
  EXPECT_EQ(errorOf([&] { GetU8(rec, 6); }), kErrSubscriptOutOfRange);
  EXPECT_EQ(errorOf([&] { GetU16(rec, 5); }), kErrSubscriptOutOfRange);
  EXPECT_EQ(errorOf([&] { GetI16(rec, huge); }), kErrSubscriptOutOfRange);
  EXPECT_EQ(errorOf([&] { GetI32(rec, 3); }), kErrSubscriptOutOfRange);
  EXPECT_EQ(errorOf([&] { GetText(rec, 2, 5); }), kErrSubscriptOutOfRange);
  EXPECT_EQ(errorOf([&] { GetText(rec, huge, 4); }), kErrSubscriptOutOfRange);
  EXPECT_EQ(errorOf([&] { PutU8(out, 6, 1); }), kErrSubscriptOutOfRange);
  EXPECT_EQ(errorOf([&] { PutI32(out, 4, 1); }), kErrSubscriptOutOfRange);
  EXPECT_EQ(errorOf([&] { PutText(out, 4, 3, "x"); }), kErrSubscriptOutOfRange);
  EXPECT_EQ(out, std::string(6, '\0'));
  // Bytes 2 to 5 end exactly at the record's end, so this read is allowed.
  EXPECT_EQ(errorOf([&] { GetI32(rec, 2); }), 0);
}

}  // namespace
}  // namespace hw
