/*
 * Runs one panel in three modes, and the Open call sets the mode by filling programs_, held_,
 * title_ and done_ before the shared Open shows page 0. Clicks then either finish at once through
 * OkClick or flip a mark in held_ and redraw the page. OkClick builds the text and offers it to
 * done_, whose answer decides between closing and staying open. Layout has to run before paging is
 * useful, because it sets per_page_, which both drawing and click handling use to turn a slot into
 * an index.
 */
#include "ui/profile_dialog.h"

#include <algorithm>
#include <utility>

#include "settings/profiles.h"
#include "ui/covering_panel.h"
#include "ui/place.h"

namespace zx {

namespace {

constexpr std::size_t kMostPrograms = 12;  // a page on the largest window
constexpr int kMargin = 16;
constexpr int kGap = 6;
constexpr int kTarget = 32;
constexpr int kColumns = 2;

}  // namespace

ProfileDialog::ProfileDialog(fw::Control& window, std::vector<fw::Control*> covered)
    : ProfilePanel(&window, "ProfilePanel"),
      ProfileTitle(&ProfilePanel, "ProfileTitle"),
      ProfilePrevious(&ProfilePanel, "ProfilePrevious"),
      ProfilePage(&ProfilePanel, "ProfilePage"),
      ProfileNext(&ProfilePanel, "ProfileNext"),
      ProfileName(&ProfilePanel, "ProfileName"),
      ProfileOk(&ProfilePanel, "ProfileOk"),
      ProfileCancel(&ProfilePanel, "ProfileCancel"),
      covered_(std::move(covered)) {
  // All the buttons are made once; Layout only decides how many make a page. Each handler captures
  // its slot number by value, not a program, since the program behind a slot changes with the
  // page.
  for (std::size_t i = 0; i < kMostPrograms; ++i) {
    ProgramButtons.push_back(std::make_unique<fw::Button>(&ProfilePanel, "ProfileProgram" + std::to_string(i + 1)));
    ProgramButtons.back()->OnClick = [this, i] { ProgramButtonClick(i); };
  }
  ProfilePanel.SetVisible(false);
  ProfilePrevious.OnClick = [this] { PreviousClick(); };
  ProfileNext.OnClick = [this] { NextClick(); };
  ProfileOk.OnClick = [this] { OkClick(); };
  ProfileCancel.OnClick = [this] { CancelClick(); };
}

void ProfileDialog::Layout(int width, int height) {
  Place(ProfilePanel, 0, 0, width, height);
  const int inner = width - 2 * kMargin;
  Place(ProfileTitle, kMargin, 12, inner, 16);
  const int bottom = height - kMargin - kTarget;
  const int pages_top = bottom - kGap - kTarget;
  const int top = 36;
  const int column_width = (inner - (kColumns - 1) * kGap) / kColumns;
  // The last row needs no gap below it, so one gap is added back before dividing. At a height of
  // 384, pages_top is 298 and (298 - 6 - 36 + 6) / 38 gives 6 rows, so 12 programs a page. At
  // least one row is kept, so per_page_ is never zero.
  const int rows = std::max(1, (pages_top - kGap - top + kGap) / (kTarget + kGap));
  per_page_ = std::min(static_cast<int>(kMostPrograms), rows * kColumns);
  for (std::size_t i = 0; i < ProgramButtons.size(); ++i) {
    const int slot = static_cast<int>(i);
    Place(*ProgramButtons[i], kMargin + (slot % kColumns) * (column_width + kGap),
          top + (slot / kColumns) * (kTarget + kGap), column_width, kTarget);
  }
  Place(ProfilePrevious, kMargin, pages_top, 48, kTarget);
  Place(ProfilePage, kMargin + 56, pages_top + 8, 64, 16);
  Place(ProfileNext, kMargin + 124, pages_top, 48, kTarget);
  const int right = width - kMargin;
  Place(ProfileCancel, right - 96, bottom, 96, kTarget);
  Place(ProfileOk, right - 96 - 8 - 80, bottom, 80, kTarget);
  Place(ProfileName, kMargin, bottom, std::max(right - 96 - 8 - 80 - 8 - kMargin, 60), kTarget);
}

void ProfileDialog::Caption(const Texts& texts) {
  // The address is kept for later openings and page changes, so `texts` must outlive the dialog.
  texts_ = &texts;
  ProfilePrevious.SetCaption(texts[TextId::kPickerPrevious]);
  ProfileNext.SetCaption(texts[TextId::kPickerNext]);
  ProfileOk.SetCaption(texts[TextId::kPickerOk]);
  ProfileCancel.SetCaption(texts[TextId::kPickerCancel]);
  ProfileTitle.SetCaption(texts[title_]);
  if (is_open()) ShowPage(page_);
}

void ProfileDialog::OpenNew(std::vector<Platform::VisibleProgram> programs, Done done) {
  programs_ = std::move(programs);
  // An empty held_ makes a click on a program choose it at once instead of marking it.
  held_.clear();
  done_ = std::move(done);
  title_ = TextId::kProfileNewTitle;
  ProfileName.SetText(L"");
  Open(true);
}

void ProfileDialog::OpenRename(const std::wstring& name, Done done) {
  programs_.clear();
  held_.clear();
  done_ = std::move(done);
  title_ = TextId::kProfileRenameTitle;
  ProfileName.SetText(name);
  Open(false);
}

void ProfileDialog::OpenPrograms(const std::vector<std::wstring>& held,
                                 const std::vector<Platform::VisibleProgram>& programs, Done done) {
  programs_.clear();
  for (const std::wstring& exe : held) programs_.push_back({exe, L"", 0});
  held_.assign(programs_.size(), true);
  for (const Platform::VisibleProgram& p : programs) {
    // The search covers programs_ as it grows, so a program with two windows gets one button, as
    // does one already held. Each push to programs_ is matched by one to held_, keeping their
    // indexes equal.
    const bool known = std::any_of(programs_.begin(), programs_.end(),
                                   [&](const Platform::VisibleProgram& q) { return SameName(q.exe, p.exe); });
    if (known) continue;
    programs_.push_back(p);
    held_.push_back(false);
  }
  done_ = std::move(done);
  title_ = TextId::kProfileProgramsTitle;
  ProfileName.SetText(L"");
  Open(true);
}

void ProfileDialog::Open(bool with_programs) {
  if (texts_) ProfileTitle.SetCaption((*texts_)[title_]);
  ShowPage(0);
  for (fw::Control* c : {static_cast<fw::Control*>(&ProfilePrevious), static_cast<fw::Control*>(&ProfilePage),
                         static_cast<fw::Control*>(&ProfileNext)})
    c->SetVisible(with_programs);
  Cover(ProfilePanel, covered_, true);
  ProfileName.SetFocus();
}

void ProfileDialog::ShowPage(int page) {
  page_ = zx::ShowPage(page, programs_.size(), per_page_, {ProgramButtons, ProfilePrevious, ProfileNext, ProfilePage},
                       texts_, [this](std::size_t program, fw::Button& slot) {
                         const Platform::VisibleProgram& p = programs_[program];
                         std::wstring caption = p.title.empty() ? p.exe : p.exe + L" \u2014 " + p.title;
                         if (!held_.empty()) caption = (held_[program] ? L"\u2013 " : L"+ ") + caption;
                         slot.SetCaption(std::move(caption));
                         slot.SetIcon(p.icon);
                       });
}

void ProfileDialog::ProgramButtonClick(std::size_t slot) {
  // With 12 a page, slot 3 on page 1 is program 15. A slot past the end of a part-filled last page
  // is ignored.
  const std::size_t index = static_cast<std::size_t>(page_ * per_page_) + slot;
  if (index >= programs_.size()) return;
  if (!held_.empty()) {
    // In the profile's list or out of it; OK hands the list on.
    held_[index] = !held_[index];
    ShowPage(page_);
    return;
  }
  // A program picked is as good as its name typed, and goes at once.
  ProfileName.SetText(programs_[index].exe);
  OkClick();
}

void ProfileDialog::PreviousClick() { ShowPage(page_ - 1); }
void ProfileDialog::NextClick() { ShowPage(page_ + 1); }

void ProfileDialog::OkClick() {
  if (!is_open()) return;
  std::wstring text = ProfileName.caption();
  // The mode is read from title_, as held_ is also empty here when there were no programs to list.
  if (title_ == TextId::kProfileProgramsTitle) {
    std::vector<std::wstring> list;
    for (std::size_t i = 0; i < programs_.size(); ++i) {
      if (held_[i]) list.push_back(programs_[i].exe);
    }
    text = JoinPrograms(list) + L";" + text;
  }
  // A refusal keeps done_ and the marks, so the user can correct the text and press OK again.
  if (done_ && !done_(text)) return;
  done_ = nullptr;
  Close();
}

void ProfileDialog::CancelClick() {
  if (!is_open()) return;
  done_ = nullptr;
  Close();
}

void ProfileDialog::Close() { Cover(ProfilePanel, covered_, false); }

}  // namespace zx
