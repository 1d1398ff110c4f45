// Every text the program shows, in Russian and in English, and the language
// the program shows them in now.
//
// Text(id, language) is the one table: captions of the windows' controls, the
// tray menu and hint, the calibration screen's words and the error boxes. The
// Russian column is the program's original interface, kept word for word; the
// English one says the same in plain English. What clients, the installer and
// the stored settings rely on is never here and never translated: the main
// window's class and caption, the registered message names, the client texts,
// the registry key and value names, the key names, and the run-time library's
// own messages (a failed number conversion, a damaged stored value).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace zx {

enum class Language : std::uint8_t { kRussian, kEnglish };

enum class TextId : std::uint16_t {
  // The settings window: its tabs and the button below them.
  kTabButtons,
  kTabTouch,
  kTabAbout,
  kTabCdButtons,
  kTabDevice,
  kClose,
  // The two binding tabs.
  kMapButton,
  kDestButton,
  kMenuButton,
  kMaintButton,
  kCalendarButton,
  kLanguageButton,
  kTrackNext,
  kTrackPrevious,
  kSeekForward,
  kSeekBack,
  kSave,
  kCancel,
  // The device tab.
  kChangerGroup,
  kModeCdCh,
  kModeCdDisc,
  kModeCdCh1,
  kModeMdDisc,
  kModeMdCh,
  // The about tab.
  kAboutProgram,
  kAboutName,
  kAboutProgramVersion,
  kAboutNoProgramVersion,
  kAboutAdapterVersion,
  kAboutNoAdapterVersion,
  kAboutSupport,
  kAboutSupportWhere,
  kAboutYear,
  kAboutLanguage,
  kLanguageRussian,
  kLanguageEnglish,
  // The touch tab.
  kMonitorChoice,
  kMonitorChoiceHint,
  kMonitor1,
  kMonitor2,
  kRightClick,
  kHoldTime,
  kSeconds,
  kCalibrate,
  kCalibrateOk,
  // The tray: menu, and the hint's states after the program's name.
  kTraySettings,
  kTrayExit,
  kTrayNoDriver,
  kTrayNotAttached,
  kTrayWaiting,
  kTrayVersion,  // the version follows
  // The calibration screen.
  kCalibrationCaption,
  kCalibrationFirst,
  kCalibrationSecond,
  // Error boxes.
  kCalibrationSharedAxis,
  kCalibrationNotLowerRight,
  kCalibrationOffMonitor,
  kCalibrationNoAdapter,
  // The tray's balloon.
  kElevatedTarget,
  // The settings window for a finger: the hold time's steps, and the key
  // picker that binds a key without a keyboard.
  kHoldLess,
  kHoldMore,
  kPickKey,
  kPickerTitle,  // the button's name follows
  kPickerCtrl,
  kPickerShift,
  kPickerAlt,
  kPickerNoKey,
  kPickerPrevious,
  kPickerNext,
  kPickerPage,  // "1 / 3" follows
  kPickerClear,
  kPickerOk,
  kPickerCancel,
  // Profiles: the binding tabs' choice of the profile being edited, and the
  // panel that names a new profile's program or a profile anew.
  kProfile,
  kProfileDefault,
  kProfileAdd,
  kProfileRename,
  kProfileRemove,
  kProfileRemoveQuestion,  // under the list, which names the profile
  kProfileYes,
  kProfileNo,
  kProfilePrograms,  // the programs follow
  kProfileOthers,
  kProfileRowDefault,  // after a row's binding that the profile leaves to the default
  kPickerDefault,
  kProfileNewTitle,
  kProfileRenameTitle,
  kProfileNameTaken,
  kProfileBadProgram,
  // Program bindings: the balloon when a program cannot be started (its
  // path follows on the next line).
  kProgramNotStarted,
  // The key picker's second kind of action and a button's second binding.
  kPickerKeystroke,
  kPickerProgram,
  kPickerBrowse,
  kPickerDouble,
  kDoubleShown,  // the double binding's text follows, after the single's in a row
  kMilliseconds,  // after the double-press time's number
  kPickerProgramTitle,  // the picker's title while programs are offered; the button's name follows
  kPickerNoProgram,
  // The profile's own list of programs, edited by touch.
  kProfileProgramsEdit,
  kProfileProgramsTitle,
  // The tray menu's drive recording.
  kRecordStart,
  kRecordStop,
  kRecordAlways,

  kCount
};

// The text of `id` in `language`; never null, never empty for a real id.
const wchar_t* Text(TextId id, Language language);

// The stored form of a language: "ru" or "en".
const wchar_t* LanguageCode(Language language);
// A stored text read back; nullopt for anything but the two codes exactly.
std::optional<Language> LanguageFromCode(std::wstring_view code);
// The language for a Windows display language (a LANGID): Russian for
// Russian, Ukrainian, Belarusian and Kazakh, whose users read Russian;
// English for every other.
Language LanguageForDisplay(std::uint16_t langid);

// The language the program shows now, and who must follow when it changes.
// Main thread only.
class Texts {
 public:
  explicit Texts(Language language = Language::kRussian) : language_(language) {}

  Language language() const { return language_; }
  const wchar_t* operator[](TextId id) const { return Text(id, language_); }
  // Shows `language` from now on; every listener runs when it differs from
  // the one shown.
  void SetLanguage(Language language);
  // As SetLanguage, for a language chosen (the user's, or one stored before):
  // one that is kept with the settings, unlike a default.
  void Choose(Language language);
  bool chosen() const { return chosen_; }
  // As SetLanguage, for a default that nobody chose (the display language's):
  // not kept with the settings.
  void Follow(Language language);
  void OnChange(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

 private:
  Language language_;
  bool chosen_ = false;
  std::vector<std::function<void()>> listeners_;
};

}  // namespace zx
