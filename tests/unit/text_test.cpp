// UTF-8 <-> UTF-16: damage becomes U+FFFD and the conversion goes on.
#include "framework/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fw {
namespace {

struct FromUtf8Case {
  const char* what;
  std::string utf8;
  std::u16string utf16;
  std::wstring wide;
};

const std::vector<FromUtf8Case> kFromUtf8 = {
    {"empty", "", u"", L""},
    {"ASCII", "abc", u"abc", L"abc"},
    {"Cyrillic", "Выход", u"Выход", L"Выход"},
    {"outside the BMP", "a\xF0\x9F\x98\x80z", u"a\U0001F600z", L"a\U0001F600z"},
    {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", L"\U0010FFFF"},
    {"stray continuation", "a\x80" "b", u"a\uFFFDb", L"a\uFFFDb"},
    {"lead without continuation", "a\xD0 b", u"a\uFFFD b", L"a\uFFFD b"},
    {"cut short at the end", "a\xE2\x82", u"a\uFFFD", L"a\uFFFD"},
    {"cut short, text goes on", "\xE2\x82" "A", u"\uFFFDA", L"\uFFFDA"},
    {"four-byte cut short", "\xF0\x9F\x98x", u"\uFFFDx", L"\uFFFDx"},
    {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD", L"\uFFFD\uFFFD"},
    {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", L"\uFFFD\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80" "x", u"\uFFFD\uFFFD\uFFFDx", L"\uFFFD\uFFFD\uFFFDx"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"bytes never used", "\xFE\xFF", u"\uFFFD\uFFFD", L"\uFFFD\uFFFD"},
    {"damaged registry text in a message", "'1,\xD0\xB5\xD0' is not", u"'1,е\uFFFD' is not",
     L"'1,е\uFFFD' is not"},
};

TEST(TextFromUtf8, MalformedPiecesBecomeReplacementAndTheRestFollows) {
  for (const FromUtf8Case& c : kFromUtf8) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(Widen(c.utf8), c.wide);
  }
}

constexpr wchar_t kHigh = static_cast<wchar_t>(0xD800);
constexpr wchar_t kLow = static_cast<wchar_t>(0xDC00);

struct ToUtf8Case {
  const char* what;
  std::u16string utf16;
  std::string utf8;
};

const std::vector<ToUtf8Case> kToUtf8 = {
    {"empty", u"", ""},
    {"Cyrillic", u"Настройка", "Настройка"},
    {"surrogate pair", u"a\U0001F600z", "a\xF0\x9F\x98\x80z"},
    {"replacement itself", u"\uFFFD", "\xEF\xBF\xBD"},
    {"lone high at the end", std::u16string(u"a") + char16_t(0xD800), "a\xEF\xBF\xBD"},
    {"lone high before a letter", std::u16string(1, char16_t(0xD800)) + u"b", "\xEF\xBF\xBD" "b"},
    {"lone low", std::u16string(1, char16_t(0xDC00)) + u"b", "\xEF\xBF\xBD" "b"},
    {"pair in the wrong order", {char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"two highs then a low", {char16_t(0xD800), char16_t(0xD83D), char16_t(0xDE00)},
     "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
};

TEST(TextToUtf8, LoneSurrogatesBecomeReplacementAndTheRestFollows) {
  for (const ToUtf8Case& c : kToUtf8) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
}

TEST(TextToUtf8, WideTextsGiveTheSame) {
  struct Case {
    const char* what;
    std::wstring wide;
    std::string utf8;
  };
  std::vector<Case> cases = {
      {"Cyrillic", L"Выход", "Выход"},
      {"outside the BMP", L"a\U0001F600z", "a\xF0\x9F\x98\x80z"},
      {"lone high", std::wstring(L"a") + kHigh + L"b", "a\xEF\xBF\xBD" "b"},
      {"lone low", std::wstring(1, kLow) + L"b", "\xEF\xBF\xBD" "b"},
  };
  if constexpr (sizeof(wchar_t) == 4)
    cases.push_back({"past U+10FFFF", std::wstring(1, static_cast<wchar_t>(0x110000)), "\xEF\xBF\xBD"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Narrow(c.wide), c.utf8);
    // What survives narrowing comes back unchanged.
    EXPECT_EQ(Narrow(Widen(c.utf8)), c.utf8);
  }
}

}  // namespace
}  // namespace fw
