// The input injector: every synthesised key and mouse button of the program
// goes through it, so it knows what is held pressed at any moment (modifier
// keys between a binding's press and release, the left button between a
// touch's press and its release). ReleaseAll lets go of all of it when the
// adapter goes, the program ends or the system sleeps, and then tells its
// listeners (the touch pointer disarms its hold timer and forgets the touch).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/program.h"
#include "platform/platform.h"

namespace zx {

class InputInjector : public Input {
 public:
  explicit InputInjector(Platform& platform) : platform_(platform) {}

  void KeyDown(std::uint8_t vk) override;
  void KeyUp(std::uint8_t vk) override;
  void Pause(std::uint32_t ms) override;
  void MoveTo(int x, int y) override;
  void LeftDown() override;
  void LeftUp() override;
  void RightClick() override;
  void ReleaseAll(const char* why) override;
  void OnRelease(std::function<void()> listener) override;
  // Runs once per run, before the first keystroke or button press that would
  // go to a program running with higher rights than ours: Windows drops such
  // input without a word, so the user must be told. The input is injected all
  // the same.
  void OnElevatedTarget(std::function<void()> notice) { elevated_notice_ = std::move(notice); }

  // What is held now, for the support log and the tests.
  const std::vector<std::uint8_t>& held_keys() const { return held_keys_; }
  bool left_held() const { return left_held_; }

 private:
  Platform& platform_;
  std::vector<std::uint8_t> held_keys_;  // in the order they went down
  bool left_held_ = false;
  std::vector<std::function<void()>> listeners_;
  std::function<void()> elevated_notice_;
  bool elevated_told_ = false;
  // At the start of a keystroke or a press: is its target out of our reach?
  void CheckTarget();
};

}  // namespace zx
