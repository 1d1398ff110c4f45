#include "input/input_injector.h"

#include <algorithm>
#include <string>

#include "input/key_input.h"

namespace zx {

void InputInjector::CheckTarget() {
  if (elevated_told_ || !platform_.ForegroundIsElevated()) return;
  elevated_told_ = true;
  platform_.Log("input goes to a program that runs as administrator; Windows drops it");
  if (elevated_notice_) elevated_notice_();
}

void InputInjector::KeyDown(std::uint8_t vk) {
  // The first key of a keystroke: its modifiers or the key itself.
  if (held_keys_.empty()) CheckTarget();
  InjectKey(platform_, vk, KeyMotion::kPress);
  if (std::find(held_keys_.begin(), held_keys_.end(), vk) == held_keys_.end()) held_keys_.push_back(vk);
}

void InputInjector::KeyUp(std::uint8_t vk) {
  InjectKey(platform_, vk, KeyMotion::kRelease);
  held_keys_.erase(std::remove(held_keys_.begin(), held_keys_.end(), vk), held_keys_.end());
}

void InputInjector::Pause(std::uint32_t ms) { platform_.Sleep(ms); }

void InputInjector::MoveTo(int x, int y) { platform_.SetCursorPos(x, y); }

void InputInjector::LeftDown() {
  CheckTarget();
  platform_.MouseEvent(kMouseLeftDown);
  left_held_ = true;
}

void InputInjector::LeftUp() {
  // Sent whether or not we hold it: a release report with no touch in
  // progress still lets go of a button a lost report left down.
  platform_.MouseEvent(kMouseLeftUp);
  left_held_ = false;
}

void InputInjector::RightClick() {
  platform_.MouseEvent(kMouseRightDown);
  platform_.MouseEvent(kMouseRightUp);
}

void InputInjector::ReleaseAll(const char* why) {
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
  if (!released.empty()) platform_.Log(std::string("input released (") + why + "): " + released);
  for (const auto& listener : listeners_) listener();
}

void InputInjector::OnRelease(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

}  // namespace zx
