// The panel that names what a profile needs: a new profile's program, picked
// from the programs that have a window now (their names and icons, a page at
// a time) or typed, a profile's new name, typed, or a profile's programs: its
// own to remove, those with a window to add, and one more typed. Like the key picker it
// covers the settings window while it is open; OK hands the text on, and the
// answer says whether it is taken (the panel closes) or not (it stays, and
// says why). Cancel closes it without a word. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/texts.h"
#include "framework/controls.h"
#include "platform/platform.h"

namespace zx {

class ProfileDialog {
 public:
  // Returns false to refuse the text: the panel then stays open.
  using Done = std::function<bool(const std::wstring& text)>;

  ProfileDialog(fw::Control& window, std::vector<fw::Control*> covered);
  void Layout(int width, int height);
  void Caption(const Texts& texts);

  // A new profile's program: `programs` offered as buttons, or a name typed.
  void OpenNew(std::vector<Platform::VisibleProgram> programs, Done done);
  // A profile's new name, starting from `name`.
  void OpenRename(const std::wstring& name, Done done);
  // A profile's programs: each of `held` and of `programs` (those not held)
  // is a button that takes it out of the list or puts it in; OK hands on the
  // list as Programs stores it, with the typed name, if any, at its end.
  void OpenPrograms(const std::vector<std::wstring>& held, const std::vector<Platform::VisibleProgram>& programs,
                    Done done);
  bool is_open() const { return ProfilePanel.visible(); }
  // Shown in the title's place after a refusal.
  void Refuse(const std::wstring& why) { ProfileTitle.SetCaption(why); }
  // The programs offered since the last OpenNew.
  const std::vector<Platform::VisibleProgram>& programs() const { return programs_; }

  void ProgramButtonClick(std::size_t slot);
  void PreviousClick();
  void NextClick();
  void OkClick();
  void CancelClick();

  fw::Panel ProfilePanel;
  fw::Label ProfileTitle;
  std::vector<std::unique_ptr<fw::Button>> ProgramButtons;
  fw::Button ProfilePrevious;
  fw::Label ProfilePage;
  fw::Button ProfileNext;
  fw::Edit ProfileName;  // the typed program or name
  fw::Button ProfileOk;
  fw::Button ProfileCancel;

 private:
  void ShowPage(int page);
  void Open(bool with_programs);
  void Close();

  std::vector<fw::Control*> covered_;
  const Texts* texts_ = nullptr;
  TextId title_ = TextId::kProfileNewTitle;
  std::vector<Platform::VisibleProgram> programs_;
  // With OpenPrograms: which of programs_ are in the profile's list; empty otherwise.
  std::vector<bool> held_;
  Done done_;
  int per_page_ = 1;
  int page_ = 0;
};

}  // namespace zx
