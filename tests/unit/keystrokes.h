// Runs the input injector's keystrokes as its timer would, for tests that read
// the fake platform's input stream: each settling pause shows in the stream as
// a kSleep event of its length, between the modifiers and the key, so that a
// stream reads as the keystroke's events and its pause in the order they come.
#pragma once

#include "input/input_injector.h"
#include "platform/fake/fake_platform.h"

namespace zx::test {

// Key events as the fake platform records them, without scan codes.
inline FakePlatform::InputEvent KeyDown(std::uint8_t vk) { return {FakePlatform::InputEvent::Kind::kKey, vk, 0, 0, 0}; }
inline FakePlatform::InputEvent KeyUp(std::uint8_t vk) {
  return {FakePlatform::InputEvent::Kind::kKey, vk, 0, kKeyEventKeyUp, 0};
}
// A settling pause as RunKeystrokes records it.
inline FakePlatform::InputEvent SettlingPause() { return {FakePlatform::InputEvent::Kind::kSleep, 300, 0, 0, 0}; }

inline void RunKeystrokes(InputInjector& injector, FakePlatform& platform) {
  // Bounded: a keystroke that never ended would otherwise hang the test.
  for (int i = 0; i < 1000 && injector.KeystrokeTimer.enabled(); ++i) {
    platform.input.push_back({FakePlatform::InputEvent::Kind::kSleep, injector.KeystrokeTimer.interval()});
    injector.KeystrokeTimer.Fire();
  }
}

}  // namespace zx::test
