// What every part of the program agrees on: its names, its registry key, the
// tray images, and the small interfaces through which the components meet.
// The main window (shell/) creates the components and passes each the
// interfaces it needs; no component knows another.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "settings/profiles.h"
#include "settings/settings.h"

namespace zx {

constexpr wchar_t kSettingsKey[] = L"Software\\Velmora\\Zarvex Adapter";
constexpr char kInstanceMutexName[] = "Zarvex Interface";
constexpr wchar_t kProgramVersion[] = L"4.02";
constexpr wchar_t kProgramTitle[] = L"Zarvex Interface";
constexpr wchar_t kMainCaption[] = L"Настройка Zarvex interface";
// Registered; a second start posts it to the running copy's main window.
constexpr char kShowMessageName[] = "Zarvex Interface: show the settings window";

// Tray images, in the image list's order.
enum TrayImage : int { kTrayGreen = 0, kTrayYellow = 1, kTrayRed = 2 };

// The adapter as the rest of the program sees it: the request path to it and
// the link's two flags. Main thread only.
class Adapter {
 public:
  virtual ~Adapter() = default;
  // Queues a two-byte request; it leaves with the link's next send.
  virtual void PlaceRequest(std::uint8_t code, std::uint8_t arg) = 0;
  // Whether the link thread holds the adapter open now.
  virtual bool IsOpen() const = 0;
  // Whether the link may open and hold the adapter (the client's release).
  virtual void SetLinkEnabled(bool enabled) = 0;
  // Whether the adapter's driver was found at all.
  virtual bool DriverFound() const = 0;

  // A beep; `text` in the run-time integer syntax ("$01", "2"). A text that is
  // not a number raises ConvertError and places nothing.
  void Beep(const std::string& text);
};

// Synthesised keyboard and mouse input. The one implementation (input/) knows
// what it holds pressed and lets go of all of it in ReleaseAll.
class Input {
 public:
  virtual ~Input() = default;
  virtual void KeyDown(std::uint8_t vk) = 0;
  virtual void KeyUp(std::uint8_t vk) = 0;
  // A keystroke: `modifiers` go down in this order, `pause_ms` later the key
  // goes down and up, then the modifiers come up in the same order. Returns at
  // once: the pause is a timer, and the main thread goes on meanwhile.
  // Keystrokes are injected whole and one after another in the order asked
  // for. `done` runs after the keystroke's last event; a keystroke that
  // ReleaseAll cuts off runs nothing more, `done` included.
  virtual void Keystroke(std::vector<std::uint8_t> modifiers, std::uint8_t key, std::uint32_t pause_ms,
                         std::function<void()> done) = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LeftDown() = 0;
  virtual void LeftUp() = 0;
  // Right button down and up.
  virtual void RightClick() = 0;
  // Lets go of every held key and button; then every listener added here runs,
  // so that state built on the held input (a touch in progress, an armed hold
  // timer) starts clean.
  // Keystrokes waiting or under way are dropped.
  virtual void ReleaseAll(const char* why) = 0;
  virtual void OnRelease(std::function<void()> listener) = 0;
};

// The settings record and its registry store. The record is the one the
// running program consults; components change it in place. The profiles
// live beside it and are loaded and saved with it.
class Settings {
 public:
  virtual ~Settings() = default;
  virtual SettingsRecord& record() = 0;
  virtual ProfileSet& profiles() = 0;
  // Load and save against the program's registry key, the record with the
  // profiles; errors raise.
  virtual void LoadSetting(const std::wstring& key) = 0;
  virtual void SaveSetting(const std::wstring& key) = 0;
};

}  // namespace zx
