#include "ui/key_picker.h"

#include <algorithm>
#include <utility>

#include "core/command_line.h"
#include "core/keys.h"
#include "ui/covering_panel.h"
#include "ui/place.h"

namespace zx {

namespace {

// Room enough for the key buttons of the largest page, on a window of any size.
constexpr std::size_t kMostKeyButtons = 60;

// Targets for a fingertip: at least 24 units high, 4 units apart.
constexpr int kMargin = 16;
constexpr int kGap = 4;
constexpr int kKeyWidth = 66;
constexpr int kKeyHeight = 28;
constexpr int kButtonHeight = 32;

}  // namespace

std::wstring ProgramName(const std::wstring& command_line) {
  const std::wstring path = SplitCommandLine(command_line).path;
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

KeyPicker::KeyPicker(fw::Control& window, std::vector<fw::Control*> covered, LayoutCharacterFn layout_char)
    : PickerPanel(&window, "PickerPanel"),
      PickerTitle(&PickerPanel, "PickerTitle"),
      PickerCtrl(&PickerPanel, "PickerCtrl"),
      PickerShift(&PickerPanel, "PickerShift"),
      PickerAlt(&PickerPanel, "PickerAlt"),
      PickerChoice(&PickerPanel, "PickerChoice"),
      PickerPrevious(&PickerPanel, "PickerPrevious"),
      PickerPage(&PickerPanel, "PickerPage"),
      PickerNext(&PickerPanel, "PickerNext"),
      PickerClear(&PickerPanel, "PickerClear"),
      PickerDefault(&PickerPanel, "PickerDefault"),
      PickerKeystroke(&PickerPanel, "PickerKeystroke"),
      PickerProgram(&PickerPanel, "PickerProgram"),
      PickerDouble(&PickerPanel, "PickerDouble"),
      PickerBrowse(&PickerPanel, "PickerBrowse"),
      PickerTimeLess(&PickerPanel, "PickerTimeLess"),
      PickerTime(&PickerPanel, "PickerTime"),
      PickerTimeMore(&PickerPanel, "PickerTimeMore"),
      PickerOk(&PickerPanel, "PickerOk"),
      PickerCancel(&PickerPanel, "PickerCancel"),
      covered_(std::move(covered)),
      layout_char_(std::move(layout_char)) {
  for (std::size_t i = 0; i < kMostKeyButtons; ++i) {
    KeyButtons.push_back(std::make_unique<fw::Button>(&PickerPanel, "PickerKey" + std::to_string(i + 1)));
    KeyButtons.back()->OnClick = [this, i] { KeyButtonClick(i); };
  }
  PickerPanel.SetVisible(false);
  for (fw::CheckBox* box : {&PickerCtrl, &PickerShift, &PickerAlt}) box->OnClick = [this] { ModifierClick(); };
  PickerPrevious.OnClick = [this] { PreviousClick(); };
  PickerNext.OnClick = [this] { NextClick(); };
  PickerClear.OnClick = [this] { ClearClick(); };
  PickerDefault.OnClick = [this] { DefaultClick(); };
  PickerKeystroke.OnClick = [this] { KeystrokeClick(); };
  PickerProgram.OnClick = [this] { ProgramClick(); };
  PickerBrowse.OnClick = [this] { BrowseClick(); };
  PickerDouble.OnClick = [this] { DoubleClick(); };
  PickerTimeLess.OnClick = [this] { TimeLessClick(); };
  PickerTimeMore.OnClick = [this] { TimeMoreClick(); };
  PickerOk.OnClick = [this] { OkClick(); };
  PickerCancel.OnClick = [this] { CancelClick(); };
}

void KeyPicker::Layout(int width, int height) {
  Place(PickerPanel, 0, 0, width, height);
  const int inner = width - 2 * kMargin;
  Place(PickerTitle, kMargin, 12, inner, 16);
  Place(PickerCtrl, kMargin, 36, 80, kKeyHeight);
  Place(PickerShift, kMargin + 84, 36, 80, kKeyHeight);
  Place(PickerAlt, kMargin + 168, 36, 80, kKeyHeight);
  Place(PickerChoice, kMargin + 260, 42, std::max(inner - 260, 60), 16);
  // In the modifiers' place while programs are offered.
  Place(PickerBrowse, kMargin, 36, 120, kKeyHeight);
  // The kind of action, and which of the button's two bindings.
  const int kinds_top = 36 + kKeyHeight + 8;
  Place(PickerKeystroke, kMargin, kinds_top, 96, kKeyHeight);
  Place(PickerProgram, kMargin + 100, kinds_top, 96, kKeyHeight);
  Place(PickerDouble, kMargin + 204, kinds_top, 150, kKeyHeight);
  Place(PickerTimeLess, kMargin + 358, kinds_top, 32, kKeyHeight);
  Place(PickerTime, kMargin + 394, kinds_top + 6, 56, 16);
  Place(PickerTimeMore, kMargin + 454, kinds_top, 32, kKeyHeight);

  const int keys_top = kinds_top + kKeyHeight + 8;
  const int bottom_top = height - kMargin - kButtonHeight;
  columns_ = std::max(1, (inner + kGap) / (kKeyWidth + kGap));
  rows_ = std::max(1, (bottom_top - 8 - keys_top + kGap) / (kKeyHeight + kGap));
  while (PerPage() > static_cast<int>(kMostKeyButtons)) --rows_;
  for (std::size_t i = 0; i < KeyButtons.size(); ++i) {
    const int slot = static_cast<int>(i);
    const int column = slot % columns_;
    const int row = slot / columns_;
    Place(*KeyButtons[i], kMargin + column * (kKeyWidth + kGap), keys_top + row * (kKeyHeight + kGap), kKeyWidth,
          kKeyHeight);
  }

  // The page turns at the left, the answers at the right.
  Place(PickerPrevious, kMargin, bottom_top, 48, kButtonHeight);
  Place(PickerPage, kMargin + 56, bottom_top + 8, 64, 16);
  Place(PickerNext, kMargin + 124, bottom_top, 48, kButtonHeight);
  const int right = width - kMargin;
  Place(PickerCancel, right - 96, bottom_top, 96, kButtonHeight);
  Place(PickerOk, right - 96 - 8 - 80, bottom_top, 80, kButtonHeight);
  Place(PickerClear, right - 96 - 8 - 80 - 8 - 96, bottom_top, 96, kButtonHeight);
  Place(PickerDefault, right - 96 - 8 - 80 - 8 - 96 - 8 - 120, bottom_top, 120, kButtonHeight);
}

void KeyPicker::Caption(const Texts& texts) {
  texts_ = &texts;
  PickerCtrl.SetCaption(texts[TextId::kPickerCtrl]);
  PickerShift.SetCaption(texts[TextId::kPickerShift]);
  PickerAlt.SetCaption(texts[TextId::kPickerAlt]);
  PickerPrevious.SetCaption(texts[TextId::kPickerPrevious]);
  PickerNext.SetCaption(texts[TextId::kPickerNext]);
  PickerClear.SetCaption(texts[TextId::kPickerClear]);
  PickerDefault.SetCaption(texts[TextId::kPickerDefault]);
  PickerKeystroke.SetCaption(texts[TextId::kPickerKeystroke]);
  PickerProgram.SetCaption(texts[TextId::kPickerProgram]);
  PickerBrowse.SetCaption(texts[TextId::kPickerBrowse]);
  PickerDouble.SetCaption(texts[TextId::kPickerDouble]);
  PickerTimeLess.SetCaption(texts[TextId::kHoldLess]);
  PickerTimeMore.SetCaption(texts[TextId::kHoldMore]);
  ShowDoubleTime();
  PickerOk.SetCaption(texts[TextId::kPickerOk]);
  PickerCancel.SetCaption(texts[TextId::kPickerCancel]);
  ShowTitle();
  ShowChoice();
  ShowPage(page_);
}

int KeyPicker::Pages() const { return PageCount(Offered(), PerPage()); }

void KeyPicker::Open(const PickRequest& request, std::function<void(const PickedAction&)> done) {
  button_ = request.button;
  done_ = std::move(done);
  // The layout's character keys are named as the layout stands now.
  keys_ = PickableKeys(request.order, layout_char_);
  choice_ = request.current;
  const auto at = std::find(keys_.begin(), keys_.end(), choice_.key);
  const bool program = choice_.kind == PickedAction::Kind::kProgram && static_cast<bool>(request.double_done);
  if (!program && (choice_.kind != PickedAction::Kind::kKey || at == keys_.end())) choice_ = {};
  PickerDefault.SetVisible(request.offer_default);
  double_done_ = request.double_done;
  other_ = request.current_double;
  choosing_double_ = false;
  const bool more = static_cast<bool>(double_done_);
  for (fw::Control* c : std::initializer_list<fw::Control*>{&PickerKeystroke, &PickerProgram, &PickerDouble,
                                                           &PickerTimeLess, &PickerTime, &PickerTimeMore})
    c->SetVisible(more);
  double_time_ = std::clamp(request.double_time, kDoubleTimeMin, kDoubleTimeMax);
  double_time_done_ = request.double_time_done;
  ShowDoubleTime();
  showing_ = true;
  PickerDouble.SetChecked(false);
  showing_ = false;
  programs_ = more && list_programs_ ? list_programs_() : std::vector<ProgramChoice>{};
  OfferPrograms(program);
  ShowChoice();
  // The page that holds the current key, else the first.
  ShowPage(program || at == keys_.end() ? 0 : static_cast<int>(at - keys_.begin()) / PerPage());
  Cover(PickerPanel, covered_, true);
  PickerOk.SetFocus();
}

void KeyPicker::ShowPage(int page) {
  page_ = zx::ShowPage(page, Offered(), PerPage(), {KeyButtons, PickerPrevious, PickerNext, PickerPage}, texts_,
                       [this](std::size_t item, fw::Button& slot) {
                         slot.SetCaption(offering_programs_ ? programs_[item].name : KeyName(keys_[item], layout_char_));
                       });
}

void KeyPicker::ShowChoice() {
  showing_ = true;
  PickerCtrl.SetChecked((choice_.mods & ModCtrl) != 0);
  PickerShift.SetChecked((choice_.mods & ModShift) != 0);
  PickerAlt.SetChecked((choice_.mods & ModAlt) != 0);
  showing_ = false;
  if (choice_.kind == PickedAction::Kind::kKey) {
    PickerChoice.SetCaption(StatToStr(choice_.mods) + KeyName(choice_.key, layout_char_));
  } else if (choice_.kind == PickedAction::Kind::kProgram) {
    PickerChoice.SetCaption(ProgramName(choice_.run));
  } else if (texts_) {
    PickerChoice.SetCaption((*texts_)[offering_programs_ ? TextId::kPickerNoProgram : TextId::kPickerNoKey]);
  }
}

void KeyPicker::ShowTitle() {
  if (!texts_) return;
  PickerTitle.SetCaption((*texts_)[offering_programs_ ? TextId::kPickerProgramTitle : TextId::kPickerTitle] + button_);
}

void KeyPicker::KeyButtonClick(std::size_t slot) {
  const std::size_t index = static_cast<std::size_t>(page_ * PerPage()) + slot;
  if (index >= Offered()) return;
  if (offering_programs_) {
    choice_ = {PickedAction::Kind::kProgram, 0, 0, JoinCommandLine({programs_[index].path, programs_[index].arguments})};
    ShowChoice();
    return;
  }
  choice_.kind = PickedAction::Kind::kKey;
  choice_.key = keys_[index];
  ModifierClick();
}

void KeyPicker::ModifierClick() {
  if (showing_) return;
  // The modifiers belong to a key: with none chosen they wait for one.
  choice_.mods = static_cast<std::uint8_t>((PickerCtrl.checked() ? ModCtrl : 0) |
                                           (PickerShift.checked() ? ModShift : 0) |
                                           (PickerAlt.checked() ? ModAlt : 0));
  if (choice_.kind == PickedAction::Kind::kKey) ShowChoice();
}

void KeyPicker::PreviousClick() { ShowPage(page_ - 1); }
void KeyPicker::NextClick() { ShowPage(page_ + 1); }

void KeyPicker::ClearClick() {
  choice_ = {};
  ShowChoice();
}

void KeyPicker::DefaultClick() {
  if (!is_open()) return;
  auto done = std::move(done_);
  Close();
  if (done) done({PickedAction::Kind::kDefault});
}

void KeyPicker::OkClick() {
  if (!is_open()) return;
  const auto usable = [](PickedAction a) {
    return a.kind == PickedAction::Kind::kKey || a.kind == PickedAction::Kind::kProgram ? a : PickedAction{};
  };
  const PickedAction single = usable(choosing_double_ ? other_ : choice_);
  const PickedAction twice = usable(choosing_double_ ? choice_ : other_);
  auto done = std::move(done_);
  auto double_done = std::move(double_done_);
  auto double_time_done = std::move(double_time_done_);
  Close();
  if (done) done(single);
  if (double_done) double_done(twice);
  if (double_time_done) double_time_done(double_time_);
}

void KeyPicker::ShowDoubleTime() {
  PickerTimeLess.SetEnabled(double_time_ > kDoubleTimeMin);
  PickerTimeMore.SetEnabled(double_time_ < kDoubleTimeMax);
  if (texts_) PickerTime.SetCaption(std::to_wstring(double_time_) + (*texts_)[TextId::kMilliseconds]);
}

void KeyPicker::TimeLessClick() {
  double_time_ = std::max(kDoubleTimeMin, double_time_ - kDoubleTimeStep);
  ShowDoubleTime();
}

void KeyPicker::TimeMoreClick() {
  double_time_ = std::min(kDoubleTimeMax, double_time_ + kDoubleTimeStep);
  ShowDoubleTime();
}

void KeyPicker::SetPrograms(std::function<std::vector<ProgramChoice>()> list,
                            std::function<std::optional<std::wstring>()> browse) {
  list_programs_ = std::move(list);
  browse_ = std::move(browse);
}

void KeyPicker::OfferPrograms(bool programs) {
  offering_programs_ = programs;
  // The kind offered is the one shown selected.
  showing_ = true;
  (programs ? PickerProgram : PickerKeystroke).SetChecked(true);
  showing_ = false;
  for (fw::Control* box : std::initializer_list<fw::Control*>{&PickerCtrl, &PickerShift, &PickerAlt})
    box->SetVisible(!programs);
  PickerBrowse.SetVisible(programs);
  ShowTitle();
  ShowPage(0);
}

void KeyPicker::KeystrokeClick() {
  if (showing_) return;
  if (choice_.kind == PickedAction::Kind::kProgram) choice_ = {};
  OfferPrograms(false);
  ShowChoice();
}

void KeyPicker::ProgramClick() {
  if (showing_) return;
  if (choice_.kind == PickedAction::Kind::kKey) choice_ = {};
  OfferPrograms(true);
  ShowChoice();
}

void KeyPicker::BrowseClick() {
  if (!browse_) return;
  const std::optional<std::wstring> path = browse_();
  if (!path) return;
  choice_ = {PickedAction::Kind::kProgram, 0, 0, JoinCommandLine({*path, L""})};
  ShowChoice();
}

void KeyPicker::DoubleClick() {
  if (showing_ || PickerDouble.checked() == choosing_double_) return;
  // The other binding comes up as it stands; what was chosen waits for OK.
  std::swap(choice_, other_);
  choosing_double_ = PickerDouble.checked();
  OfferPrograms(choice_.kind == PickedAction::Kind::kProgram);
  ShowChoice();
}

void KeyPicker::CancelClick() {
  if (!is_open()) return;
  done_ = nullptr;
  double_done_ = nullptr;
  double_time_done_ = nullptr;
  Close();
}

void KeyPicker::Close() { Cover(PickerPanel, covered_, false); }

}  // namespace zx
