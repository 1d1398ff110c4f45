// The input injector: every synthesised key and mouse button of the program
// goes through it, so it knows what is held pressed at any moment (modifier
// keys between a binding's press and release, the left button between a
// touch's press and its release). ReleaseAll lets go of all of it when the
// adapter goes, the program ends or the system sleeps, and then tells its
// listeners (the touch pointer disarms its hold timer and forgets the touch).
//
// Keystrokes run on a main-thread timer, never a sleep: the modifiers go down,
// the timer takes the settling pause, then the key and the modifiers' release
// follow. One keystroke is under way at a time; the next waits for its last
// event, so two keystrokes never mix their modifiers. Touch input passes at
// once, also during a keystroke's pause.
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "core/program.h"
#include "framework/forms.h"
#include "platform/platform.h"

namespace zx {

class InputInjector : public Input {
 public:
  InputInjector(fw::Application& app, Platform& platform);

  void KeyDown(std::uint8_t vk) override;
  void KeyUp(std::uint8_t vk) override;
  void Keystroke(std::vector<std::uint8_t> modifiers, std::uint8_t key, std::uint32_t pause_ms,
                 std::function<void()> done) override;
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

  // The system sleeps (true) or has woken (false): ReleaseAll on the way down,
  // and until the wake nothing is injected, so that a frame still being
  // handled presses nothing for a sleeping system.
  void SetAsleep(bool asleep, const char* why);
  // The end of the program or of the session: ReleaseAll, and nothing is ever
  // injected again.
  void Stop(const char* why);

  // What is held now, for the support log and the tests.
  const std::vector<std::uint8_t>& held_keys() const { return held_keys_; }
  bool left_held() const { return left_held_; }
  // Keystrokes under way or waiting.
  std::size_t keystrokes() const { return strokes_.size(); }
  // The settling pause of the keystroke under way (tests fire it).
  fw::Timer KeystrokeTimer;

 private:
  struct Stroke {
    std::vector<std::uint8_t> modifiers;
    std::uint8_t key = 0;
    std::uint32_t pause_ms = 0;
    std::function<void()> done;
  };
  // The front keystroke's modifiers, and its pause or, without one, the rest.
  void StartStroke();
  // The front keystroke's key and release; then the next one.
  void FinishStroke();
  bool Silent() const { return asleep_ || stopped_; }

  Platform& platform_;
  std::vector<std::uint8_t> held_keys_;  // in the order they went down
  bool left_held_ = false;
  std::deque<Stroke> strokes_;  // the front one is under way
  bool asleep_ = false;
  bool stopped_ = false;
  std::vector<std::function<void()>> listeners_;
  std::function<void()> elevated_notice_;
  bool elevated_told_ = false;
  // At the start of a keystroke or a press: is its target out of our reach?
  void CheckTarget();
};

}  // namespace zx
