#include "input/input_injector.h"

#include <algorithm>
#include <string>

#include "input/key_input.h"

namespace zx {

InputInjector::InputInjector(fw::Application& app, Platform& platform)
    : KeystrokeTimer(app, "KeystrokeTimer"), platform_(platform) {
  KeystrokeTimer.OnTimer = [this] {
    KeystrokeTimer.SetEnabled(false);
    FinishStroke();
  };
}

void InputInjector::CheckTarget() {
  if (elevated_told_ || !platform_.ForegroundIsElevated()) return;
  elevated_told_ = true;
  platform_.Log("input goes to a program that runs as administrator; Windows drops it");
  if (elevated_notice_) elevated_notice_();
}

void InputInjector::KeyDown(std::uint8_t vk) {
  if (Silent()) return;
  // The first key of a keystroke: its modifiers or the key itself.
  if (held_keys_.empty()) CheckTarget();
  InjectKey(platform_, vk, KeyMotion::kPress);
  if (std::find(held_keys_.begin(), held_keys_.end(), vk) == held_keys_.end()) held_keys_.push_back(vk);
}

void InputInjector::KeyUp(std::uint8_t vk) {
  if (Silent()) return;
  InjectKey(platform_, vk, KeyMotion::kRelease);
  held_keys_.erase(std::remove(held_keys_.begin(), held_keys_.end(), vk), held_keys_.end());
}

void InputInjector::Keystroke(std::vector<std::uint8_t> modifiers, std::uint8_t key, std::uint32_t pause_ms,
                              std::function<void()> done) {
  if (Silent()) return;
  strokes_.push_back({std::move(modifiers), key, pause_ms, std::move(done)});
  // One under way already: this one starts when that one's last event is out.
  if (strokes_.size() == 1) StartStroke();
}

void InputInjector::StartStroke() {
  for (std::uint8_t vk : strokes_.front().modifiers) KeyDown(vk);
  const std::uint32_t pause = strokes_.front().pause_ms;
  if (pause == 0) {
    FinishStroke();
    return;
  }
  KeystrokeTimer.SetInterval(pause);
  KeystrokeTimer.SetEnabled(true);
}

void InputInjector::FinishStroke() {
  if (strokes_.empty()) return;
  Stroke stroke = std::move(strokes_.front());
  strokes_.pop_front();
  KeyDown(stroke.key);
  KeyUp(stroke.key);
  for (std::uint8_t vk : stroke.modifiers) KeyUp(vk);
  // The beep after the keystroke. It may ask for another keystroke, which
  // then has started already.
  if (stroke.done) stroke.done();
  if (!strokes_.empty() && !KeystrokeTimer.enabled()) StartStroke();
}

void InputInjector::MoveTo(int x, int y) {
  if (Silent()) return;
  platform_.SetCursorPos(x, y);
}

void InputInjector::LeftDown() {
  if (Silent()) return;
  CheckTarget();
  platform_.MouseEvent(kMouseLeftDown);
  left_held_ = true;
}

void InputInjector::LeftUp() {
  if (Silent()) return;
  // Sent whether or not we hold it: a release report with no touch in
  // progress still lets go of a button a lost report left down.
  platform_.MouseEvent(kMouseLeftUp);
  left_held_ = false;
}

void InputInjector::RightClick() {
  if (Silent()) return;
  platform_.MouseEvent(kMouseRightDown);
  platform_.MouseEvent(kMouseRightUp);
}

void InputInjector::ReleaseAll(const char* why) {
  // A keystroke cut off here never gets its key: the modifiers come up below
  // with everything else, and what waited behind it is dropped.
  KeystrokeTimer.SetEnabled(false);
  const std::size_t dropped = strokes_.size();
  strokes_.clear();
  std::string released;
  // In the order they went down, as a binding's own release does.
  for (std::uint8_t vk : held_keys_) {
    InjectKey(platform_, vk, KeyMotion::kRelease);
    released += (released.empty() ? "key " : ", key ") + std::to_string(vk);
  }
  held_keys_.clear();
  if (left_held_) {
    platform_.MouseEvent(kMouseLeftUp);
    left_held_ = false;
    released += released.empty() ? "left button" : ", left button";
  }
  if (dropped != 0) released += (released.empty() ? "" : "; ") + std::to_string(dropped) + " keystroke(s) dropped";
  if (!released.empty()) platform_.Log(std::string("input released (") + why + "): " + released);
  for (const auto& listener : listeners_) listener();
}

void InputInjector::SetAsleep(bool asleep, const char* why) {
  if (asleep) ReleaseAll(why);
  asleep_ = asleep;
}

void InputInjector::Stop(const char* why) {
  ReleaseAll(why);
  stopped_ = true;
}

void InputInjector::OnRelease(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

}  // namespace zx
