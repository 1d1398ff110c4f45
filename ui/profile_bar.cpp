#include "ui/profile_bar.h"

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
      ProfileQuestion(&sheet, "ProfileQuestion" + suffix),
      ProfileYes(&sheet, "ProfileYes" + suffix),
      ProfileNo(&sheet, "ProfileNo" + suffix) {
  ProfileBox.SetEditable(false);
  ProfileBox.OnChange = [this] { ProfileBoxChange(); };
  ProfileAdd.OnClick = [this] { if (OnAdd) OnAdd(); };
  ProfileRename.OnClick = [this] { if (OnRename) OnRename(); };
  ProfileRemove.OnClick = [this] { ProfileRemoveClick(); };
  ProfileYes.OnClick = [this] { ProfileYesClick(); };
  ProfileNo.OnClick = [this] { ProfileNoClick(); };
  Asking(false);
}

void ProfileBar::Layout(int left, int top) {
  const int half = (kWidth - kGap) / 2;
  Place(ProfileLabel, left, top, kWidth, 16);
  Place(ProfileBox, left, top + 20, kWidth, kTarget);
  // Two lines: a profile can be for several programs.
  Place(ProfilePrograms, left, top + 20 + kTarget + kGap, kWidth, 34);
  const int buttons = top + 20 + kTarget + kGap + 34 + kGap;
  Place(ProfileAdd, left, buttons, kWidth, kTarget);
  Place(ProfileRename, left, buttons + kTarget + kGap, kWidth, kTarget);
  Place(ProfileRemove, left, buttons + 2 * (kTarget + kGap), kWidth, kTarget);
  // The question in the place of the first two buttons, its answers in the third's.
  Place(ProfileQuestion, left, buttons, kWidth, 2 * kTarget + kGap);
  Place(ProfileYes, left, buttons + 2 * (kTarget + kGap), half, kTarget);
  Place(ProfileNo, left + half + kGap, buttons + 2 * (kTarget + kGap), half, kTarget);
}

void ProfileBar::Show(const ProfileSet& set, const Profile* chosen, const Texts& texts) {
  ProfileLabel.SetCaption(texts[TextId::kProfile]);
  ProfileAdd.SetCaption(texts[TextId::kProfileAdd]);
  ProfileRename.SetCaption(texts[TextId::kProfileRename]);
  ProfileRemove.SetCaption(texts[TextId::kProfileRemove]);
  ProfileYes.SetCaption(texts[TextId::kProfileYes]);
  ProfileNo.SetCaption(texts[TextId::kProfileNo]);
  std::vector<std::wstring> items{texts[TextId::kProfileDefault]};
  int index = 0;
  for (std::size_t i = 0; i < set.profiles.size(); ++i) {
    items.push_back(set.profiles[i].name);
    if (&set.profiles[i] == chosen) index = static_cast<int>(i) + 1;
  }
  showing_ = true;
  ProfileBox.SetItems(std::move(items));
  ProfileBox.SetItemIndex(index);
  ProfileBox.SetCaption(ProfileBox.items()[static_cast<std::size_t>(index)]);
  showing_ = false;
  ProfilePrograms.SetCaption(chosen ? texts[TextId::kProfilePrograms] + JoinPrograms(chosen->programs)
                                    : std::wstring(texts[TextId::kProfileOthers]));
  std::wstring question = texts[TextId::kProfileRemoveQuestion];
  const std::size_t at = question.find(L'%');
  if (chosen && at != std::wstring::npos) question.replace(at, 1, chosen->name);
  ProfileQuestion.SetCaption(std::move(question));
  // The default profile is the record: it has no name and cannot go.
  ProfileRename.SetEnabled(chosen != nullptr);
  ProfileRemove.SetEnabled(chosen != nullptr);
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
  for (fw::Control* c : std::initializer_list<fw::Control*>{&ProfileAdd, &ProfileRename, &ProfileRemove})
    c->SetVisible(!asking);
  for (fw::Control* c : std::initializer_list<fw::Control*>{&ProfileQuestion, &ProfileYes, &ProfileNo})
    c->SetVisible(asking);
  // While it asks, nothing else of the choice can change under the question.
  ProfileBox.SetEnabled(!asking);
  if (asking) ProfileNo.SetFocus();
}

}  // namespace zx
