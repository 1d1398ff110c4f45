// TForm1: the main window and the host of the program's components. It is at
// once the settings window (its contents are the settings window component's),
// the owner of the settings record, and the window the client program talks
// to. It creates the components, wires them to each other through the small
// interfaces of core/program.h, and keeps only the window's own duties: the
// start-up sequence, the single instance, the store of the settings, and the
// end of the program.
//
//   adapter/  AdapterLink     the link thread, the requests, the link's notices
//   input/    InputInjector   every synthesised key and button, and their release
//   touch/    TouchPointer    touch reports, the right click, calibration, TForm4
//   keys/     KeyBindings     button reports to keystrokes
//   bridge/   ClientBridge    the client program
//   ui/       SettingsWindow  the five tabs and their handlers
//   mode/     ChangerMode     the changer mode the adapter emulates
//   tray/     TrayStatus      tray icon, menu and status poll
//   events/   Dispatcher      ThreadMessage: each frame to its component
//   record/   RecordSwitch    the drive recording and its tray menu items
//
// Everything here runs on the main thread, except what the link thread does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "adapter/adapter_link.h"
#include "bridge/client_bridge.h"
#include "core/program.h"
#include "core/texts.h"
#include "events/dispatcher.h"
#include "framework/forms.h"
#include "input/input_injector.h"
#include "keys/key_bindings.h"
#include "mode/changer_mode.h"
#include "platform/platform.h"
#include "record/record_switch.h"
#include "settings/settings.h"
#include "touch/touch_pointer.h"
#include "tray/tray_status.h"
#include "ui/settings_window.h"

namespace zx {

class TForm1 : public fw::Form, public Settings {
 public:
  TForm1(fw::Application& app, Platform& platform, const ClientMessages& messages);
  // Registers the client's messages itself (for tests).
  TForm1(fw::Application& app, Platform& platform);
  ~TForm1() override;

  void FormCreate();
  void FormDestroy();
  // Every message of the window: the running copy's "show yourself" from a
  // second start, then the client bridge's.
  bool WndProc(const fw::WindowMessage& message);
  // Sleep, wake and the end of the session. Before the system sleeps, held
  // input is let go of and the adapter closed cleanly, so no stale handle is
  // used after the wake; on waking the adapter is looked for at once. At the
  // end of the session the same, and nothing is stored.
  void FormPower(fw::PowerEvent event);
  // Creates the calibration screen, hidden; after this window, as at start.
  void CreateCalibrationScreen();

  // The settings record and the store behind it.
  SettingsRecord& record() override { return settings_; }
  ProfileSet& profiles() override { return profiles_; }
  void LoadSetting(const std::wstring& key) override;
  void SaveSetting(const std::wstring& key) override;
  // The stored language, or else the display language's.
  void LoadLanguage(const std::wstring& key);

  Platform& platform() { return platform_; }
  SettingsRecord& settings() { return settings_; }

  // The components.
  AdapterLink& adapter() { return adapter_; }
  InputInjector& injector() { return injector_; }
  TrayStatus& tray() { return tray_; }
  SettingsWindow& window() { return window_; }
  ChangerMode& mode() { return mode_; }
  TouchPointer& touch() { return touch_; }
  KeyBindings& keys() { return keys_; }
  ClientBridge& bridge() { return bridge_; }
  Dispatcher& dispatcher() { return dispatcher_; }
  RecordSwitch& recording() { return record_; }
  // The interface's language; every window follows its changes.
  Texts& texts() { return texts_; }

 private:
  Platform& platform_;
  SettingsRecord settings_;
  ProfileSet profiles_;  // beside the record, stored with it
  std::unique_ptr<OwnedHandle> instance_mutex_;
  bool second_copy_ = false;  // another copy runs: this one only ends
  std::uint32_t show_message_ = 0;  // registered: a second start asks us to show the window
  std::unique_ptr<OwnedHandle> device_arrivals_;  // the system tells us of arriving devices

  // In this order: what a component is given exists before it.
  Texts texts_;
  AdapterLink adapter_;
  InputInjector injector_;
  TrayStatus tray_;
  TouchPointer touch_;
  SettingsWindow window_;
  ChangerMode mode_;
  KeyBindings keys_;
  ClientBridge bridge_;
  Dispatcher dispatcher_;
  RecordSwitch record_;
};

}  // namespace zx
