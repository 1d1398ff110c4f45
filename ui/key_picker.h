// The key picker: binds a key to a head-unit button by touch alone. It covers
// the settings window's client area while it is open (the tabs and "Закрыть"
// hidden under it), and offers every named key as a button, a page at a time,
// with Ctrl, Shift and Alt to switch on and off, "Очистить" for no key, and OK
// and Cancel. Nothing changes until OK; then the row that opened it takes the
// result exactly as the key capture takes a pressed key.
//
// What a row gets back is a PickedAction: today a key or none. Another kind of
// action adds a kind there and its own controls here; the rows pass the result
// on to whoever binds it.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/key_names.h"
#include "core/texts.h"
#include "framework/controls.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "ui/key_list.h"

namespace zx {

struct PickedAction {
  // kDefault: a profile's row goes back to the default profile's binding.
  // kProgram: a program to bring up, its command line in `run`.
  enum class Kind { kNone, kKey, kDefault, kProgram };
  Kind kind = Kind::kNone;
  std::uint8_t key = 0;   // with kKey: a key that has a name
  std::uint8_t mods = 0;  // with kKey: ModCtrl | ModShift | ModAlt
  std::wstring run;       // with kProgram: the stored command line
};

constexpr std::int32_t kDoubleTimeStep = 50;

// What a program binding shows: the program file's name ("nav.exe").
std::wstring ProgramName(const std::wstring& command_line);

struct PickRequest {
  std::wstring button;  // the head-unit button's name, as its row shows it
  KeyOrder order = KeyOrder::kFunctionRows;
  PickedAction current;
  bool offer_default = false;  // a profile's row: "По умолчанию" is offered
  // Where set, a program may be chosen as well as a key, and the button's
  // second binding, for a double press, beside the first: OK hands it here
  // after handing the first to `done`.
  std::function<void(const PickedAction&)> double_done;
  PickedAction current_double;
  // With the double binding: the double-press time, one for every button,
  // in steps of kDoubleTimeStep; OK hands it to `double_time_done`.
  std::int32_t double_time = kDoubleTimeDefault;
  std::function<void(std::int32_t ms)> double_time_done;
};

class KeyPicker {
 public:
  // The panel lies on `window`; `covered` are the window's other controls,
  // hidden while the picker is open.
  KeyPicker(fw::Control& window, std::vector<fw::Control*> covered, LayoutCharacterFn layout_char);
  // Places everything within `width` x `height` (96-DPI units): as many key
  // buttons a page as fit.
  void Layout(int width, int height);
  // Captions, in the language shown now.
  void Caption(const Texts& texts);

  // Shows the picker over the window with `request`'s action chosen; OK hands
  // the choice to `done`, Cancel closes without a word.
  void Open(const PickRequest& request, std::function<void(const PickedAction&)> done);
  bool is_open() const { return PickerPanel.visible(); }
  // What OK would hand on now.
  const PickedAction& choice() const { return choice_; }
  // The keys offered since the last Open, in their order.
  const std::vector<std::uint8_t>& keys() const { return keys_; }

  void KeyButtonClick(std::size_t slot);
  void ModifierClick();
  void PreviousClick();
  void NextClick();
  void ClearClick();
  void DefaultClick();
  // The kind of action chosen, the choices of programs, and which of the
  // button's two bindings is being chosen.
  void KeystrokeClick();
  void ProgramClick();
  void BrowseClick();
  void DoubleClick();
  void TimeLessClick();
  void TimeMoreClick();
  // Where the programs come from: those offered, and the system's dialog.
  void SetPrograms(std::function<std::vector<ProgramChoice>()> list,
                   std::function<std::optional<std::wstring>()> browse);
  void OkClick();
  void CancelClick();

  fw::Panel PickerPanel;
  fw::Label PickerTitle;
  fw::CheckBox PickerCtrl;
  fw::CheckBox PickerShift;
  fw::CheckBox PickerAlt;
  fw::Label PickerChoice;  // the binding as OK would make it
  std::vector<std::unique_ptr<fw::Button>> KeyButtons;
  fw::Button PickerPrevious;
  fw::Label PickerPage;
  fw::Button PickerNext;
  fw::Button PickerClear;
  fw::Button PickerDefault;
  fw::RadioButton PickerKeystroke;
  fw::RadioButton PickerProgram;
  fw::CheckBox PickerDouble;
  fw::Button PickerBrowse;
  fw::Button PickerTimeLess;
  fw::Label PickerTime;
  fw::Button PickerTimeMore;
  fw::Button PickerOk;
  fw::Button PickerCancel;

 private:
  // What the grid of buttons offers now: keys, or programs.
  bool offering_programs() const { return offering_programs_; }
  std::size_t Offered() const { return offering_programs_ ? programs_.size() : keys_.size(); }
  void OfferPrograms(bool programs);
  int PerPage() const { return columns_ * rows_; }
  int Pages() const;
  void ShowPage(int page);
  void ShowChoice();
  // "Клавиша для кнопки …", or its program form while programs are offered.
  void ShowTitle();
  void Close();

  std::vector<fw::Control*> covered_;
  LayoutCharacterFn layout_char_;
  const Texts* texts_ = nullptr;
  std::wstring button_;
  std::vector<std::uint8_t> keys_;
  PickedAction choice_;
  std::function<void(const PickedAction&)> done_;
  int columns_ = 1;
  int rows_ = 1;
  int page_ = 0;
  bool showing_ = false;  // the modifier boxes are being set from the choice
  bool offering_programs_ = false;
  std::vector<ProgramChoice> programs_;
  std::function<std::vector<ProgramChoice>()> list_programs_;
  std::function<std::optional<std::wstring>()> browse_;
  // The button's other binding while one is chosen (the double press's, or
  // the single's while the double is), and where OK hands the double.
  PickedAction other_;
  bool choosing_double_ = false;
  std::function<void(const PickedAction&)> double_done_;
  std::int32_t double_time_ = kDoubleTimeDefault;
  std::function<void(std::int32_t)> double_time_done_;
  void ShowDoubleTime();
};

}  // namespace zx
