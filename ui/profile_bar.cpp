#include "ui/profile_bar.h"

#include <algorithm>
#include <vector>

#include "ui/place.h"

namespace zx {

namespace {
constexpr int kTarget = 28;  // a fingertip's target
constexpr int kGap = 6;
}  // namespace

ProfileBar::ProfileBar(fw::TabSheet& sheet, const std::string& suffix)
    : ProfileLabel(&sheet, "ProfileLabel" + suffix),
      ProfileBox(&sheet, "ProfileBox" + suffix),
      ProfilePrograms(&sheet, "ProfilePrograms" + suffix),
      ProfileAdd(&sheet, "ProfileAdd" + suffix),
      ProfileRename(&sheet, "ProfileRename" + suffix),
      ProfileRemove(&sheet, "ProfileRemove" + suffix),
      ProfileProgramsEdit(&sheet, "ProfileProgramsEdit" + suffix),
      ProfileQuestion(&sheet, "ProfileQuestion" + suffix),
      ProfileYes(&sheet, "ProfileYes" + suffix),
      ProfileNo(&sheet, "ProfileNo" + suffix) {
  ProfileBox.SetEditable(false);
  ProfileBox.OnChange = [this] { ProfileBoxChange(); };
  ProfileAdd.OnClick = [this] { if (OnAdd) OnAdd(); };
  ProfileRename.OnClick = [this] { if (OnRename) OnRename(); };
  ProfileRemove.OnClick = [this] { ProfileRemoveClick(); };
  ProfileProgramsEdit.OnClick = [this] { if (OnPrograms) OnPrograms(); };
  ProfileYes.OnClick = [this] { ProfileYesClick(); };
  ProfileNo.OnClick = [this] { ProfileNoClick(); };
  Asking(false);
}

void ProfileBar::Layout(int left, int top, int width) {
  width_ = width;
  const int half = (width - kGap) / 2;
  Place(ProfileLabel, left, top, width, 16);
  Place(ProfileBox, left, top + 20, width, kTarget);
  Place(ProfilePrograms, left, top + 20 + kTarget + kGap, width, 16);
  const int buttons = top + 20 + kTarget + kGap + 16 + kGap;
  Place(ProfileAdd, left, buttons, width, kTarget);
  Place(ProfileRename, left, buttons + kTarget + kGap, width, kTarget);
  Place(ProfileRemove, left, buttons + 2 * (kTarget + kGap), width, kTarget);
  Place(ProfileProgramsEdit, left, buttons + 3 * (kTarget + kGap), width, kTarget);
  // The question in the place of the first two buttons, its answers in the third's.
  Place(ProfileQuestion, left, buttons + 6, width, 16);
  Place(ProfileYes, left, buttons + 2 * (kTarget + kGap), half, kTarget);
  Place(ProfileNo, left + half + kGap, buttons + 2 * (kTarget + kGap), half, kTarget);
}

std::wstring ProfileBar::Fitted(std::wstring text) const {
  // A label is one line that grows with its text: kept within the column
  // (about 7 units a character of the window's font).
  const std::size_t most = static_cast<std::size_t>(std::max(width_ / 7, 4));
  if (text.size() > most) text = text.substr(0, most - 1) + L"\u2026";
  return text;
}

void ProfileBar::Show(const ProfileSet& set, const Profile* chosen, const Texts& texts) {
  ProfileLabel.SetCaption(texts[TextId::kProfile]);
  ProfileAdd.SetCaption(texts[TextId::kProfileAdd]);
  ProfileRename.SetCaption(texts[TextId::kProfileRename]);
  ProfileRemove.SetCaption(texts[TextId::kProfileRemove]);
  ProfileProgramsEdit.SetCaption(texts[TextId::kProfileProgramsEdit]);
  ProfileYes.SetCaption(texts[TextId::kProfileYes]);
  ProfileNo.SetCaption(texts[TextId::kProfileNo]);
  std::vector<std::wstring> items{texts[TextId::kProfileDefault]};
  int index = 0;
  for (std::size_t i = 0; i < set.profiles.size(); ++i) {
    items.push_back(set.profiles[i].name);
    if (&set.profiles[i] == chosen) index = static_cast<int>(i) + 1;
  }
  showing_ = true;
  // Refilled only when the names change: a choice from the list lands here
  // from inside the list's own notification.
  if (ProfileBox.items() != items) ProfileBox.SetItems(std::move(items));
  ProfileBox.SetItemIndex(index);
  ProfileBox.SetCaption(ProfileBox.items()[static_cast<std::size_t>(index)]);
  showing_ = false;
  ProfilePrograms.SetCaption(Fitted(chosen ? JoinPrograms(chosen->programs) : texts[TextId::kProfileOthers]));
  // The programs in full where the column has no room for them.
  ProfileBox.SetHint(chosen ? texts[TextId::kProfilePrograms] + JoinPrograms(chosen->programs)
                            : std::wstring(texts[TextId::kProfileOthers]));
  // The list above names the profile the question is about.
  ProfileQuestion.SetCaption(texts[TextId::kProfileRemoveQuestion]);
  // The default profile is the record: it has no name and cannot go.
  ProfileRename.SetEnabled(chosen != nullptr);
  ProfileRemove.SetEnabled(chosen != nullptr);
  ProfileProgramsEdit.SetEnabled(chosen != nullptr);
  Asking(false);
}

void ProfileBar::ProfileBoxChange() {
  if (showing_ || ProfileBox.item_index() < 0) return;
  if (OnChoose) OnChoose(ProfileBox.item_index());
}

void ProfileBar::ProfileRemoveClick() { Asking(true); }

void ProfileBar::ProfileYesClick() {
  Asking(false);
  if (OnRemove) OnRemove();
}

void ProfileBar::ProfileNoClick() { Asking(false); }

void ProfileBar::Asking(bool asking) {
  for (fw::Control* c :
       std::initializer_list<fw::Control*>{&ProfileAdd, &ProfileRename, &ProfileRemove, &ProfileProgramsEdit})
    c->SetVisible(!asking);
  for (fw::Control* c : std::initializer_list<fw::Control*>{&ProfileQuestion, &ProfileYes, &ProfileNo})
    c->SetVisible(asking);
  // While it asks, nothing else of the choice can change under the question.
  ProfileBox.SetEnabled(!asking);
  if (asking) ProfileNo.SetFocus();
}

}  // namespace zx
