// The choice of the profile a binding tab edits, beside its rows: the list of
// profiles (the default first), the programs the chosen one is for, and Add,
// Rename, Remove and the profile's programs. Remove asks first, in place:
// "Да" removes, "Нет" keeps.
// Each binding tab has one; the window keeps them showing the same choice.
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "core/texts.h"
#include "framework/controls.h"
#include "settings/profiles.h"

namespace zx {

class ProfileBar {
 public:
  // Controls on `sheet`, named with `suffix` ("ProfileBox1").
  ProfileBar(fw::TabSheet& sheet, const std::string& suffix);
  // A column at `left`, `top`, `width` wide (96-DPI units; kMinWidth at the
  // least) and kHeight high.
  void Layout(int left, int top, int width);
  static constexpr int kMinWidth = 120;
  static constexpr int kHeight = 16 + 4 + 28 + 6 + 16 + 6 + 4 * 28 + 3 * 6;

  // Shows `set`'s profiles with `chosen` (null: the default) chosen.
  void Show(const ProfileSet& set, const Profile* chosen, const Texts& texts);

  // The user chose the default (0) or the profile at `index` - 1.
  std::function<void(int index)> OnChoose;
  std::function<void()> OnAdd;
  std::function<void()> OnRename;
  std::function<void()> OnPrograms;
  // Remove was confirmed.
  std::function<void()> OnRemove;

  void ProfileBoxChange();
  void ProfileRemoveClick();
  void ProfileYesClick();
  void ProfileNoClick();

  fw::Label ProfileLabel;
  fw::ComboBox ProfileBox;
  fw::Label ProfilePrograms;
  fw::Button ProfileAdd;
  fw::Button ProfileRename;
  fw::Button ProfileRemove;
  fw::Button ProfileProgramsEdit;  // adds and removes the chosen profile's programs
  fw::Label ProfileQuestion;
  fw::Button ProfileYes;
  fw::Button ProfileNo;

 private:
  // The question and its answers in place of the three buttons, or back.
  void Asking(bool asking);
  std::wstring Fitted(std::wstring text) const;

  bool showing_ = false;  // the list is being filled, not chosen from
  int width_ = kMinWidth;
};

}  // namespace zx
