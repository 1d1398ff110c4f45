#include "ui/key_picker.h"

#include <algorithm>
#include <utility>

#include "core/keys.h"
#include "ui/place.h"

namespace zx {

namespace {

// Room enough for the key buttons of the largest page, on a window of any size.
constexpr std::size_t kMostKeyButtons = 48;

// Targets for a fingertip: at least 24 units high, 4 units apart.
constexpr int kMargin = 16;
constexpr int kGap = 4;
constexpr int kKeyWidth = 68;
constexpr int kKeyHeight = 28;
constexpr int kButtonHeight = 32;

}  // namespace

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

  const int keys_top = 36 + kKeyHeight + 8;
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
  PickerOk.SetCaption(texts[TextId::kPickerOk]);
  PickerCancel.SetCaption(texts[TextId::kPickerCancel]);
  PickerTitle.SetCaption(texts[TextId::kPickerTitle] + button_);
  ShowChoice();
  ShowPage(page_);
}

int KeyPicker::Pages() const {
  const int count = static_cast<int>(keys_.size());
  return std::max(1, (count + PerPage() - 1) / PerPage());
}

void KeyPicker::Open(const PickRequest& request, std::function<void(const PickedAction&)> done) {
  button_ = request.button;
  done_ = std::move(done);
  // The layout's character keys are named as the layout stands now.
  keys_ = PickableKeys(request.order, layout_char_);
  choice_ = request.current;
  const auto at = std::find(keys_.begin(), keys_.end(), choice_.key);
  if (choice_.kind != PickedAction::Kind::kKey || at == keys_.end()) choice_ = {};
  if (texts_) PickerTitle.SetCaption((*texts_)[TextId::kPickerTitle] + button_);
  PickerDefault.SetVisible(request.offer_default);
  ShowChoice();
  // The page that holds the current key, else the first.
  ShowPage(at == keys_.end() ? 0 : static_cast<int>(at - keys_.begin()) / PerPage());
  for (fw::Control* control : covered_) control->SetVisible(false);
  PickerPanel.SetVisible(true);
  PickerOk.SetFocus();
}

void KeyPicker::ShowPage(int page) {
  page_ = std::clamp(page, 0, Pages() - 1);
  for (std::size_t i = 0; i < KeyButtons.size(); ++i) {
    const std::size_t index = static_cast<std::size_t>(page_ * PerPage()) + i;
    const bool used = static_cast<int>(i) < PerPage() && index < keys_.size();
    if (used) KeyButtons[i]->SetCaption(KeyName(keys_[index], layout_char_));
    KeyButtons[i]->SetVisible(used);
  }
  PickerPrevious.SetEnabled(page_ > 0);
  PickerNext.SetEnabled(page_ + 1 < Pages());
  if (texts_) {
    PickerPage.SetCaption((*texts_)[TextId::kPickerPage] + std::to_wstring(page_ + 1) + L" / " +
                          std::to_wstring(Pages()));
  }
}

void KeyPicker::ShowChoice() {
  showing_ = true;
  PickerCtrl.SetChecked((choice_.mods & ModCtrl) != 0);
  PickerShift.SetChecked((choice_.mods & ModShift) != 0);
  PickerAlt.SetChecked((choice_.mods & ModAlt) != 0);
  showing_ = false;
  if (choice_.kind == PickedAction::Kind::kKey) {
    PickerChoice.SetCaption(StatToStr(choice_.mods) + KeyName(choice_.key, layout_char_));
  } else if (texts_) {
    PickerChoice.SetCaption((*texts_)[TextId::kPickerNoKey]);
  }
}

void KeyPicker::KeyButtonClick(std::size_t slot) {
  const std::size_t index = static_cast<std::size_t>(page_ * PerPage()) + slot;
  if (index >= keys_.size()) return;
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
  PickedAction chosen = choice_;
  if (chosen.kind != PickedAction::Kind::kKey) chosen = {};
  auto done = std::move(done_);
  Close();
  if (done) done(chosen);
}

void KeyPicker::CancelClick() {
  if (!is_open()) return;
  done_ = nullptr;
  Close();
}

void KeyPicker::Close() {
  PickerPanel.SetVisible(false);
  for (fw::Control* control : covered_) control->SetVisible(true);
}

}  // namespace zx
