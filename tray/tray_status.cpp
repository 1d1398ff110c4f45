#include "tray/tray_status.h"

#include "link/messages.h"

namespace zx {

TrayStatus::TrayStatus(fw::Application& app, fw::Form& window, Adapter& adapter, Texts& texts)
    : AVC_LAN(app, "AVC_LAN"),
      N1{"N1", texts[TextId::kTraySettings], [this] { N1Click(); }},
      N3{"N3", texts[TextId::kTrayExit], [this] { N3Click(); }},
      Timer1(app, "Timer1"),
      window_(window),
      adapter_(adapter),
      texts_(texts) {
  // The menu is made anew from these captions each time it opens.
  texts_.OnChange([this] {
    N1.caption = texts_[TextId::kTraySettings];
    N3.caption = texts_[TextId::kTrayExit];
    if (state_) ShowState(*state_);
  });
  // Started by Start, once what its handler uses exists: an error box shown
  // because the window could not be made runs a message loop of its own.
  Timer1.SetInterval(2000);
  Timer1.OnTimer = [this] { Timer1Timer(); };
  // Red until the poll knows better: green would claim an answering adapter.
  AVC_LAN.SetImages(TrayImages());
  AVC_LAN.SetImageIndex(kTrayRed);
  AVC_LAN.SetHint(kProgramTitle);
  AVC_LAN.menu = {&N1, &N3};
  AVC_LAN.OnStartup = [this](bool& show) { AVC_LANStartup(show); };
  // The start-up event now, while the main window is being built; the icon
  // itself only from Start, once the program knows it is the only copy: a
  // second copy must not flash an icon of its own.
  AVC_LAN.Startup();
}

TrayStatus::~TrayStatus() { AVC_LAN.Hide(); }

void TrayStatus::AVC_LANStartup(bool& ShowMainForm) { ShowMainForm = false; }

void TrayStatus::N1Click() { window_.Show(); }

void TrayStatus::N3Click() { window_.Close(); }

void TrayStatus::Start() {
  AVC_LAN.SetImageIndex(kTrayRed);
  ShowAway();
  AVC_LAN.Show(window_);
  Timer1.SetEnabled(true);
}

void TrayStatus::ShowState(TextId state) {
  state_ = state;
  std::wstring hint = std::wstring(kProgramTitle) + L" — " + texts_[state];  // not translated: a dash
  if (state == TextId::kTrayVersion) hint += version_;
  AVC_LAN.SetHint(std::move(hint));
}

void TrayStatus::ShowAway() {
  answered_ = false;
  ShowState(adapter_.DriverFound() ? TextId::kTrayNotAttached : TextId::kTrayNoDriver);
}

void TrayStatus::Stop() { Timer1.SetEnabled(false); }

void TrayStatus::Answered(std::uint8_t major, std::uint8_t minor) {
  AVC_LAN.SetImageIndex(kTrayGreen);
  answered_ = true;
  version_ = std::to_wstring(major) + L"." + std::to_wstring(minor);
  ShowState(TextId::kTrayVersion);
}

void TrayStatus::Timer1Timer() {
  if (!adapter_.IsOpen()) {
    AVC_LAN.SetImageIndex(kTrayRed);
    ShowAway();
    return;
  }
  AVC_LAN.SetImageIndex(kTrayYellow);
  // Once the adapter has answered, the hint keeps its version through the
  // poll's yellow moments instead of flickering between two texts.
  if (!answered_) ShowState(TextId::kTrayWaiting);
  adapter_.PlaceRequest(CmdStatus, 0x01);
}

}  // namespace zx
