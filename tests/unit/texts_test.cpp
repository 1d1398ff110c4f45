// The table of the interface's texts and the language rules beside it.
#include <gtest/gtest.h>

#include <string>

#include "core/texts.h"

namespace zx {
namespace {

bool HasCyrillic(const std::wstring& text) {
  for (wchar_t c : text)
    if (c >= 0x0400 && c <= 0x04FF) return true;
  return false;
}

TEST(TextsTest, EveryTextHasBothColumnsAndTheEnglishOneIsEnglish) {
  for (int i = 0; i < static_cast<int>(TextId::kCount); ++i) {
    const auto id = static_cast<TextId>(i);
    const std::wstring russian = Text(id, Language::kRussian);
    const std::wstring english = Text(id, Language::kEnglish);
    EXPECT_FALSE(russian.empty()) << i;
    EXPECT_FALSE(english.empty()) << i;
    // Only the name of the Russian language is written in Russian for everyone.
    if (id != TextId::kLanguageRussian) EXPECT_FALSE(HasCyrillic(english)) << i;
  }
}

TEST(TextsTest, EnglishMendsWhatTheRussianKeepsAndTheRussianStaysAsItWas) {
  struct Case {
    TextId id;
    const wchar_t* russian;
    const wchar_t* english;
  };
  const Case cases[] = {
      {TextId::kChangerGroup, L"RadioGroup1", L"Emulated changer"},
      {TextId::kSeekForward, L"Seec >>", L"Seek >>"},
      {TextId::kSeekBack, L"<< Seec", L"<< Seek"},
      {TextId::kAboutName, L"Zarvex Intrface", L"Zarvex Interface"},
      {TextId::kAboutProgram, L"Программа ", L"Program"},
      {TextId::kRightClick, L"Эмуляция правой  кнопки мыши", L"Right-click on a long touch"},
      {TextId::kLanguageRussian, L"Русский", L"Русский"},
      {TextId::kLanguageEnglish, L"English", L"English"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::wstring(Text(c.id, Language::kRussian)), c.russian);
    EXPECT_EQ(std::wstring(Text(c.id, Language::kEnglish)), c.english);
  }
}

TEST(TextsTest, OnlyTheTwoCodesNameALanguage) {
  EXPECT_EQ(LanguageFromCode(L"ru"), Language::kRussian);
  EXPECT_EQ(LanguageFromCode(L"en"), Language::kEnglish);
  for (const wchar_t* other : {L"", L"RU", L"En", L"en ", L"de", L"english", L"r"}) {
    EXPECT_EQ(LanguageFromCode(other), std::nullopt) << std::wstring(other).size();
  }
  EXPECT_EQ(std::wstring(LanguageCode(Language::kRussian)), L"ru");
  EXPECT_EQ(std::wstring(LanguageCode(Language::kEnglish)), L"en");
}

TEST(TextsTest, DisplayLanguagesWhoseUsersReadRussianGiveRussian) {
  struct Case {
    std::uint16_t langid;
    Language language;
  };
  const Case cases[] = {
      {0x0419, Language::kRussian},  // Russian
      {0x0819, Language::kRussian},  // Russian (Moldova): any region
      {0x0422, Language::kRussian},  // Ukrainian
      {0x0423, Language::kRussian},  // Belarusian
      {0x043F, Language::kRussian},  // Kazakh
      {0x0409, Language::kEnglish},  // English (United States)
      {0x0809, Language::kEnglish},  // English (United Kingdom)
      {0x0407, Language::kEnglish},  // German
      {0x0415, Language::kEnglish},  // Polish
      {0x0000, Language::kEnglish},  // none
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageForDisplay(c.langid), c.language) << std::hex << c.langid;
}

TEST(TextsTest, ListenersRunOnlyWhenTheLanguageChanges) {
  Texts texts;
  int runs = 0;
  texts.OnChange([&] { ++runs; });
  texts.SetLanguage(Language::kRussian);
  EXPECT_EQ(runs, 0);
  texts.Choose(Language::kEnglish);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(texts.chosen());
  EXPECT_EQ(std::wstring(texts[TextId::kClose]), L"Close");
  texts.Follow(Language::kEnglish);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(texts.chosen());
}

}  // namespace
}  // namespace zx
