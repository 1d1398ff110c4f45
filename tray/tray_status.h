// The tray icon and the status poll: the icon's three status images and its
// menu, and every two seconds the adapter's status asked while it is open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/texts.h"
#include "framework/forms.h"

namespace zx {

class TrayStatus {
 public:
  // The icon's start-up event is raised at once, while the main window is
  // being built, and keeps the application from showing `window` when the
  // loop starts; the icon goes into the notification area at Start.
  // The menu and the hint follow `texts` whenever its language changes.
  TrayStatus(fw::Application& app, fw::Form& window, Adapter& adapter, Texts& texts);
  ~TrayStatus();

  void AVC_LANStartup(bool& ShowMainForm);
  void N1Click();  // "Настройка", Settings
  void N3Click();  // "Выход", Exit
  void Timer1Timer();
  // The start-up's part, once this is the only copy: the icon in the
  // notification area, red, and the poll running.
  void Start();
  // No tick may reach the poll once the program is ending.
  void Stop();
  // The adapter has reported its version.
  void Answered(std::uint8_t major, std::uint8_t minor);

  fw::TrayIcon AVC_LAN;
  fw::MenuItem N1;
  fw::MenuItem N3;
  fw::Timer Timer1;

 private:
  // The hint: the program's name (the same in every language), then what the
  // icon's colour means now; the version follows kTrayVersion.
  void ShowState(TextId state);
  // The red icon's reason.
  void ShowAway();

  fw::Form& window_;
  Adapter& adapter_;
  Texts& texts_;
  std::optional<TextId> state_;  // the hint's state, once there is one
  std::wstring version_;         // the adapter's, from its last report
  bool answered_ = false;  // a version report came since the adapter was opened
};

// Draws the three tray images: green, yellow and red balls, 16 x 16.
std::vector<fw::Bitmap> TrayImages();

}  // namespace zx
