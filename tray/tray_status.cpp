#include "tray/tray_status.h"

#include "link/messages.h"

namespace zx {

namespace {
constexpr wchar_t kNoDriver[] = L"драйвер адаптера не найден";
constexpr wchar_t kNotAttached[] = L"адаптер не подключён";
constexpr wchar_t kWaiting[] = L"адаптер подключён, ожидается ответ";
constexpr wchar_t kVersion[] = L"адаптер подключён, версия ";
}  // namespace

TrayStatus::TrayStatus(fw::Application& app, fw::Form& window, Adapter& adapter)
    : AVC_LAN(app, "AVC_LAN"),
      N1{"N1", L"Настройка", [this] { N1Click(); }},
      N3{"N3", L"Выход", [this] { N3Click(); }},
      Timer1(app, "Timer1"),
      window_(window),
      adapter_(adapter) {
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
  AVC_LAN.Show(window_);
}

TrayStatus::~TrayStatus() { AVC_LAN.Hide(); }

void TrayStatus::AVC_LANStartup(bool& ShowMainForm) { ShowMainForm = false; }

void TrayStatus::N1Click() { window_.Show(); }

void TrayStatus::N3Click() { window_.Close(); }

void TrayStatus::Start() {
  AVC_LAN.SetImageIndex(kTrayRed);
  ShowAway();
  Timer1.SetEnabled(true);
}

void TrayStatus::ShowState(const std::wstring& state) { AVC_LAN.SetHint(std::wstring(kProgramTitle) + L" — " + state); }

void TrayStatus::ShowAway() {
  answered_ = false;
  ShowState(adapter_.DriverFound() ? kNotAttached : kNoDriver);
}

void TrayStatus::Stop() { Timer1.SetEnabled(false); }

void TrayStatus::Answered(std::uint8_t major, std::uint8_t minor) {
  AVC_LAN.SetImageIndex(kTrayGreen);
  answered_ = true;
  ShowState(kVersion + std::to_wstring(major) + L"." + std::to_wstring(minor));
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
  if (!answered_) ShowState(kWaiting);
  adapter_.PlaceRequest(CmdStatus, 0x01);
}

}  // namespace zx
