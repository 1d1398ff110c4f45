#include "core/texts.h"

#include <array>
#include <cstddef>

namespace zx {

namespace {

struct Row {
  TextId id;
  const wchar_t* russian;
  const wchar_t* english;
};

using T = TextId;

// In the order of TextId; the check below holds the build to it.
constexpr std::array<Row, static_cast<std::size_t>(TextId::kCount)> kTexts{{
    {T::kTabButtons, L"Назначение кнопок", L"Buttons"},
    {T::kTabTouch, L"Настройка Touch Screen", L"Touch Screen"},
    {T::kTabAbout, L"О программе", L"About"},
    {T::kTabCdButtons, L"Назначение кнопок CD", L"CD Buttons"},
    {T::kTabDevice, L"Выбор устройства", L"Device"},
    {T::kClose, L"Закрыть", L"Close"},

    {T::kMapButton, L"MAP", L"MAP"},
    {T::kDestButton, L"DEST", L"DEST"},
    {T::kMenuButton, L"MENU", L"MENU"},
    {T::kMaintButton, L"MAINT", L"MAINT"},
    {T::kCalendarButton, L"CALENDAR", L"CALENDAR"},
    {T::kLanguageButton, L"LANGUAGE", L"LANGUAGE"},
    {T::kTrackNext, L"Track >", L"Track >"},
    {T::kTrackPrevious, L"< Track", L"< Track"},
    // The Russian interface has always spelt these so.
    {T::kSeekForward, L"Seec >>", L"Seek >>"},
    {T::kSeekBack, L"<< Seec", L"<< Seek"},
    {T::kSave, L"Сохранить", L"Save"},
    {T::kCancel, L"Отменить", L"Cancel"},

    // The Russian frame has always carried its control's name.
    {T::kChangerGroup, L"RadioGroup1", L"Emulated changer"},
    {T::kModeCdCh, L"CD CH", L"CD CH"},
    {T::kModeCdDisc, L"CD DISC", L"CD DISC"},
    {T::kModeCdCh1, L"CD CH1", L"CD CH1"},
    {T::kModeMdDisc, L"MD DISC", L"MD DISC"},
    {T::kModeMdCh, L"MD CH", L"MD CH"},

    {T::kAboutProgram, L"Программа ", L"Program"},
    {T::kAboutName, L"Zarvex Intrface", L"Zarvex Interface"},
    {T::kAboutProgramVersion, L"Версия программы", L"Program version"},
    {T::kAboutNoProgramVersion, L"xxxxx", L"xxxxx"},
    {T::kAboutAdapterVersion, L"Версия адаптера", L"Adapter version"},
    {T::kAboutNoAdapterVersion, L"X.X", L"X.X"},
    {T::kAboutSupport, L"Техническая поддержка", L"Technical support"},
    {T::kAboutSupportWhere, L"у продавца вашего адаптера", L"from your adapter's seller"},
    {T::kAboutYear, L"2009", L"2009"},
    {T::kAboutLanguage, L"Язык", L"Language"},
    // Each language's name in itself, so that either reader finds their own.
    {T::kLanguageRussian, L"Русский", L"Русский"},
    {T::kLanguageEnglish, L"English", L"English"},

    {T::kMonitorChoice, L"Выбор активного монитора", L"Active monitor"},
    {T::kMonitorChoiceHint, L"Выбор активного монитора", L"Choose the active monitor"},
    {T::kMonitor1, L"Monitor 1", L"Monitor 1"},
    {T::kMonitor2, L"Monitor 2", L"Monitor 2"},
    {T::kRightClick, L"Эмуляция правой  кнопки мыши", L"Right-click on a long touch"},
    {T::kHoldTime, L"Время удержания", L"Hold time"},
    {T::kSeconds, L"сек", L"sec"},
    {T::kCalibrate, L"Юстировка тач скрина", L"Touch calibration"},
    {T::kCalibrateOk, L"OK", L"OK"},

    {T::kTraySettings, L"Настройка", L"Settings"},
    {T::kTrayExit, L"Выход", L"Exit"},
    {T::kTrayNoDriver, L"драйвер адаптера не найден", L"adapter driver not found"},
    {T::kTrayNotAttached, L"адаптер не подключён", L"adapter not connected"},
    {T::kTrayWaiting, L"адаптер подключён, ожидается ответ", L"adapter connected, waiting for its answer"},
    {T::kTrayVersion, L"адаптер подключён, версия ", L"adapter connected, version "},

    {T::kCalibrationCaption, L"Юстировка дисплея", L"Display calibration"},
    {T::kCalibrationFirst,
     L"Коснитесь центра красного перекрестья вверху слева.\n"
     L"Esc — отмена. Без касаний экран закроется сам через 30 секунд.",
     L"Touch the center of the red cross at the top left.\n"
     L"Esc cancels. Without a touch the screen closes by itself after 30 seconds."},
    {T::kCalibrationSecond,
     L"Теперь коснитесь центра красного перекрестья внизу справа.\n"
     L"Esc — отмена. Без касаний экран закроется сам через 30 секунд.",
     L"Now touch the center of the red cross at the bottom right.\n"
     L"Esc cancels. Without a touch the screen closes by itself after 30 seconds."},

    {T::kCalibrationSharedAxis,
     L"Юстировка не выполнена: две точки касания совпали по горизонтали или по вертикали. "
     L"Настройки не изменены. Повторите юстировку.",
     L"Calibration failed: the two touches lie in one line, horizontally or vertically. "
     L"The settings are unchanged. Please calibrate again."},
    {T::kCalibrationNotLowerRight,
     L"Юстировка не выполнена: вторая точка касания должна лежать правее и ниже первой, "
     L"у второго перекрестья. Настройки не изменены. Повторите юстировку.",
     L"Calibration failed: the second touch must lie to the right of and below the first, "
     L"at the second cross. The settings are unchanged. Please calibrate again."},
    {T::kCalibrationOffMonitor,
     L"Юстировка не выполнена: по этим точкам касания указатель уходил бы за пределы монитора. "
     L"Настройки не изменены. Повторите юстировку.",
     L"Calibration failed: with these touches the pointer would leave the monitor. "
     L"The settings are unchanged. Please calibrate again."},
    {T::kCalibrationNoAdapter,
     L"Адаптер не подключён: касания экрана магнитолы не доходят до компьютера, и юстировка невозможна. "
     L"Подключите адаптер и повторите.",
     L"The adapter is not connected: touches on the head unit's screen do not reach the computer, "
     L"so calibration is impossible. Connect the adapter and try again."},
    {T::kElevatedTarget,
     L"Нажатия кнопок и касания не доходят до программы, запущенной от имени администратора. "
     L"Запустите её обычным образом или запустите Zarvex Interface от имени администратора.",
     L"Button presses and touches cannot reach a program that runs as administrator. "
     L"Start that program normally, or start Zarvex Interface as administrator too."},
    {T::kHoldLess, L"\u2212", L"\u2212"},
    {T::kHoldMore, L"+", L"+"},
    {T::kPickKey, L"Выбрать\u2026", L"Choose\u2026"},
    {T::kPickerTitle, L"Клавиша для кнопки ", L"Key for the button "},
    {T::kPickerCtrl, L"Ctrl", L"Ctrl"},
    {T::kPickerShift, L"Shift", L"Shift"},
    {T::kPickerAlt, L"Alt", L"Alt"},
    {T::kPickerNoKey, L"(нет клавиши)", L"(no key)"},
    {T::kPickerPrevious, L"<", L"<"},
    {T::kPickerNext, L">", L">"},
    {T::kPickerPage, L"Стр. ", L"Page "},
    {T::kPickerClear, L"Очистить", L"Clear"},
    {T::kPickerOk, L"OK", L"OK"},
    {T::kPickerCancel, L"Отмена", L"Cancel"},

    {T::kProfile, L"Профиль", L"Profile"},
    {T::kProfileDefault, L"По умолчанию", L"Default"},
    {T::kProfileAdd, L"Добавить", L"Add"},
    {T::kProfileRename, L"Переименовать", L"Rename"},
    {T::kProfileRemove, L"Удалить", L"Remove"},
    {T::kProfileRemoveQuestion, L"Удалить профиль?", L"Remove profile?"},
    {T::kProfileYes, L"Да", L"Yes"},
    {T::kProfileNo, L"Нет", L"No"},
    {T::kProfilePrograms, L"Для программ: ", L"For: "},
    {T::kProfileOthers, L"Прочие программы", L"Other programs"},
    {T::kProfileRowDefault, L"  (по умолчанию)", L"  (default)"},
    {T::kPickerDefault, L"По умолчанию", L"Default"},
    {T::kProfileNewTitle, L"Новый профиль: выберите программу или введите имя её файла",
     L"New profile: pick a program or type its file name"},
    {T::kProfileRenameTitle, L"Новое имя профиля", L"The profile's new name"},
    {T::kProfileNameTaken, L"Такое имя уже есть или недопустимо (без \\ и пробелов по краям)",
     L"That name is taken or not allowed (no \\, no blanks at either end)"},
    {T::kProfileBadProgram, L"Введите имя файла программы, например navigator.exe",
     L"Type the program's file name, for example navigator.exe"},
    {T::kProgramNotStarted,
     L"Не удаётся запустить программу, назначенную кнопке:",
     L"The program bound to a button cannot be started:"},
    {T::kPickerKeystroke, L"Клавиша", L"Keystroke"},
    {T::kPickerProgram, L"Программа", L"Program"},
    {T::kPickerBrowse, L"Обзор\u2026", L"Browse\u2026"},
    {T::kPickerDouble, L"Двойное нажатие", L"Double press"},
    {T::kDoubleShown, L"   2\u00D7: ", L"   2\u00D7: "},
    {T::kMilliseconds, L" мс", L" ms"},
    {T::kPickerProgramTitle, L"Программа для кнопки ", L"Program for the button "},
    {T::kPickerNoProgram, L"(нет программы)", L"(no program)"},
    {T::kProfileProgramsEdit, L"Программы\u2026", L"Programs\u2026"},
    {T::kProfileProgramsTitle, L"Программы профиля: \u2013 убрать, + добавить, или введите имя файла",
     L"The profile's programs: \u2013 removes, + adds, or type a file name"},
    {T::kRecordStart, L"Записать поездку", L"Record the drive"},
    {T::kRecordStop, L"Остановить запись", L"Stop recording"},
    {T::kRecordAlways, L"Записывать при каждом запуске", L"Record at every start"},
}};

constexpr bool InIdOrder() {
  for (std::size_t i = 0; i < kTexts.size(); ++i)
    if (static_cast<std::size_t>(kTexts[i].id) != i) return false;
  return true;
}
static_assert(InIdOrder(), "kTexts must list every TextId once, in the enum's order");

// Primary language ids (the low ten bits of a LANGID).
constexpr std::uint16_t kLangRussian = 0x19;
constexpr std::uint16_t kLangUkrainian = 0x22;
constexpr std::uint16_t kLangBelarusian = 0x23;
constexpr std::uint16_t kLangKazakh = 0x3F;

}  // namespace

const wchar_t* Text(TextId id, Language language) {
  const auto index = static_cast<std::size_t>(id);
  if (index >= kTexts.size()) return L"?";
  return language == Language::kEnglish ? kTexts[index].english : kTexts[index].russian;
}

const wchar_t* LanguageCode(Language language) { return language == Language::kEnglish ? L"en" : L"ru"; }

std::optional<Language> LanguageFromCode(std::wstring_view code) {
  if (code == L"ru") return Language::kRussian;
  if (code == L"en") return Language::kEnglish;
  return std::nullopt;
}

Language LanguageForDisplay(std::uint16_t langid) {
  switch (langid & 0x3FF) {
    case kLangRussian:
    case kLangUkrainian:
    case kLangBelarusian:
    case kLangKazakh:
      return Language::kRussian;
    default:
      return Language::kEnglish;
  }
}

void Texts::SetLanguage(Language language) {
  if (language == language_) return;
  language_ = language;
  // A listener may add none; a copy keeps the walk safe all the same.
  const std::vector<std::function<void()>> listeners = listeners_;
  for (const auto& listener : listeners) listener();
}

void Texts::Follow(Language language) {
  chosen_ = false;
  SetLanguage(language);
}

void Texts::Choose(Language language) {
  chosen_ = true;
  SetLanguage(language);
}

}  // namespace zx
