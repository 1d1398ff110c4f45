#include "settings/convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace zx {
namespace {

struct IntCase {
  const wchar_t* text;
  std::optional<std::int32_t> value;  // nullopt: not a number
};

const IntCase kIntCases[] = {
    {L"0", 0},
    {L"42", 42},
    {L"-17", -17},
    {L"+5", 5},
    {L"007", 7},
    {L"   12", 12},
    {L"$A", 10},
    {L"$a", 10},
    {L"$Ff", 255},
    {L"$01", 1},
    {L"-$10", -16},
    {L"+$10", 16},
    {L"  -$1", -1},
    {L"2147483647", 2147483647},
    {L"-2147483648", INT32_MIN},
    {L"$7FFFFFFF", 2147483647},
    {L"-$80000000", INT32_MIN},
    {L"0000000000000000000001", 1},
    // Not numbers.
    {L"", std::nullopt},
    {L" ", std::nullopt},
    {L"-", std::nullopt},
    {L"+", std::nullopt},
    {L"$", std::nullopt},
    {L"-$", std::nullopt},
    {L"$G1", std::nullopt},
    {L"abc", std::nullopt},
    {L"yes", std::nullopt},
    {L"12 ", std::nullopt},
    {L"1 2", std::nullopt},
    {L"1.5", std::nullopt},
    {L"1e3", std::nullopt},
    {L"A", std::nullopt},
    {L"0x1A", std::nullopt},
    {L"$-1", std::nullopt},
    {L"--1", std::nullopt},
    {L"$ 1", std::nullopt},
    {L"\t1", std::nullopt},
    {L"2147483648", std::nullopt},
    {L"-2147483649", std::nullopt},
    {L"99999999999999999999", std::nullopt},
    {L"$80000000", std::nullopt},
    {L"$FFFFFFFF", std::nullopt},
    {L"$100000000", std::nullopt},
    {L"-$80000001", std::nullopt},
    {L"\uFF11", std::nullopt},  // a full-width digit is no digit
};

class TryStrToIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(TryStrToIntTest, ConvertsOrRefuses) {
  const IntCase& c = GetParam();
  std::int32_t value = 12345;
  bool ok = TryStrToInt(c.text, value);
  ASSERT_EQ(ok, c.value.has_value());
  if (ok) {
    EXPECT_EQ(value, *c.value);
  } else {
    EXPECT_EQ(value, 12345) << "a failed conversion leaves the output alone";
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, TryStrToIntTest, ::testing::ValuesIn(kIntCases));

TEST(StrToIntTest, ReturnsTheValueOrThrowsTheUsersMessage) {
  EXPECT_EQ(StrToInt(L"$0A"), 10);
  EXPECT_EQ(StrToInt(L" -3"), -3);

  struct Bad {
    const wchar_t* text;
    const char* message;
  };
  const Bad bad[] = {
      {L"$G1", "'$G1' is not a valid integer value"},
      {L"$", "'$' is not a valid integer value"},
      {L"", "'' is not a valid integer value"},
      {L"$\u0436", "'$\xD0\xB6' is not a valid integer value"},  // UTF-8 in what()
  };
  for (const Bad& b : bad) {
    try {
      StrToInt(b.text);
      ADD_FAILURE() << "no error for " << b.message;
    } catch (const ConvertError& e) {
      EXPECT_STREQ(e.what(), b.message);
    }
  }
}

}  // namespace
}  // namespace zx
