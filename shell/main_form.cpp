// TForm1's shell role: start-up, single instance, tray icon, status poll,
// hiding the window and the end of the program.
#include "shell/main_form.h"

#include "framework/text.h"
#include "link/messages.h"
#include "settings/store.h"

namespace zx {

TForm1::TForm1(fw::Application& app, Platform& platform)
    : TForm1(app, platform, RegisterClientMessages(platform)) {}

TForm1::TForm1(fw::Application& app, Platform& platform, const ClientMessages& messages)
    : fw::Form(app, "Form1", L"TForm1"),
      AVC_LAN(app, "AVC_LAN"),
      N1{"N1", L"Настройка", [this] { N1Click(); }},
      N3{"N3", L"Выход", [this] { N3Click(); }},
      Timer1(app, "Timer1"),
      Timer2(app, "Timer2"),
      Timer3(app, "Timer3"),
      PageControl1(this, "PageControl1"),
      TabSheet1(&PageControl1, "TabSheet1"),
      TabSheet2(&PageControl1, "TabSheet2"),
      TabSheet3(&PageControl1, "TabSheet3"),
      TabSheet4(&PageControl1, "TabSheet4"),
      TabSheet5(&PageControl1, "TabSheet5"),
      Button4(this, "Button4"),
      platform_(platform),
      messages_(messages) {
  BuildControls();
  OnCreate = [this] { FormCreate(); };
  OnDestroy = [this] { FormDestroy(); };
  OnMessage = [this](const fw::WindowMessage& message) { return WndProc(message); };
  OnCopyData = [this](const fw::CopyData& block) { ClientMessage(block); };

  // Started by FormCreate, once what their handlers use exists: an error box
  // shown because the window could not be made runs a message loop of its own.
  Timer1.SetInterval(2000);
  Timer1.OnTimer = [this] { Timer1Timer(); };
  Timer2.SetInterval(3000);
  Timer2.OnTimer = [this] { Timer2Timer(); };
  Timer3.SetInterval(500);
  Timer3.OnTimer = [this] { Timer3Timer(); };

  // The tray icon comes up while the window is being built, before FormCreate;
  // its start-up event keeps the application from showing this window. Red
  // until the poll knows better: green would claim an answering adapter.
  AVC_LAN.SetImages(TrayImages());
  AVC_LAN.SetImageIndex(kTrayRed);
  AVC_LAN.SetHint(kProgramTitle);
  AVC_LAN.menu = {&N1, &N3};
  AVC_LAN.OnStartup = [this](bool& show) { AVC_LANStartup(show); };
  AVC_LAN.Show(*this);
}

TForm1::~TForm1() {
  if (created()) Destroy();
  AVC_LAN.Hide();
}

void TForm1::FormCreate() {
  platform_.Log("start, version " + fw::Narrow(kProgramVersion));
  MutexResult mutex = platform_.CreateOwnedMutex(kInstanceMutexName);
  if (mutex.last_error == kErrorAlreadyExists) {
    // Another copy runs: let go of the name and end at the message loop, after
    // the rest of the start-up, without showing anything.
    platform_.Log("another copy is already running; this one ends");
    mutex.handle.reset();
    app().Terminate();
  } else {
    instance_mutex_ = std::move(mutex.handle);
  }

  AVC_LAN.SetImageIndex(kTrayRed);
  about.Label7.SetCaption(kProgramVersion);

  link::USBThread::Hooks hooks;
  hooks.deliver = [this] { app().Synchronize([this] { ThreadMessage(); }); };
  hooks.wait = platform_.LinkWait();
  link_log_ = std::make_shared<LinkLog>();
  link_log_->platform = &platform_;
  hooks.log = [log = link_log_](const std::string& line) {
    std::lock_guard<std::mutex> lock(log->mutex);
    if (log->platform) log->platform->Log(line);
  };
  // A chip setting or the receive signal that the driver refused, once each.
  hooks.note = [log = hooks.log](const char* what) { log(std::string("driver: ") + what); };
  const d2xx::Functions& driver = platform_.Driver();
  platform_.Log(platform_.DriverReport());
  link_ = std::make_unique<link::USBThread>(driver, std::move(hooks));
  link_->Start([this] { platform_.SetCurrentThreadBelowNormal(); });
  link_->LinkEnabled = 1;
  Timer1.SetEnabled(true);
  Timer3.SetEnabled(true);

  CalibStep = 0;
  settings_.MCount = 0;

  // A damaged stored value is reported once the window is complete, so the
  // controls and the hold timer are set up from what could be read.
  std::exception_ptr load_error;
  try {
    LoadSetting(kSettingsKey);
  } catch (...) {
    load_error = std::current_exception();
  }
  FillControls();
  if (load_error) app().HandleException(load_error);
}

void TForm1::FormDestroy() {
  platform_.Log("end");
  // No tick may reach a handler whose objects are going.
  Timer1.SetEnabled(false);
  Timer2.SetEnabled(false);
  Timer3.SetEnabled(false);
  if (!link_) return;
  link_->Terminate();
  // A hand-over that waits for this thread would never be taken now.
  app().backend().CancelMainThreadCalls();
  // Still inside a driver call after the wait: from now on the thread reaches
  // nothing of this window's, the support log included, and it frees its
  // object when the call returns.
  if (!link_->WaitFor(link_exit_wait_)) {
    {
      std::lock_guard<std::mutex> lock(link_log_->mutex);
      link_log_->platform = nullptr;
    }
    link::USBThread::Abandon(std::move(link_));
  }
  link_.reset();
}

void TForm1::AVC_LANStartup(bool& ShowMainForm) { ShowMainForm = false; }

void TForm1::N1Click() { Show(); }

void TForm1::N3Click() { Close(); }

void TForm1::Button4Click() {
  SaveSetting(kSettingsKey);
  Hide();
}

void TForm1::Timer1Timer() {
  if (link_->DeviceOpen.load() == 0) {
    AVC_LAN.SetImageIndex(kTrayRed);
    return;
  }
  AVC_LAN.SetImageIndex(kTrayYellow);
  PlaceRequest(CmdStatus, 0x01);
}

namespace {

// Runs a load or save; a damaged value or a refused write also goes to the
// support log before it reaches the user's error box.
template <typename Fn>
void Logged(Platform& platform, const char* what, Fn&& fn) {
  try {
    fn();
  } catch (const StoreError& e) {
    platform.Log(std::string("settings ") + what + ": " + e.what());
    throw;
  }
}

}  // namespace

// The record against the program's registry key; the store knows no window.
void TForm1::LoadSetting(const std::wstring& key) {
  Logged(platform_, "load", [&] { LoadSettings(platform_, key, settings_); });
}

void TForm1::SaveSetting(const std::wstring& key) {
  Logged(platform_, "save", [&] { SaveSettings(platform_, key, settings_); });
}

void TForm1::PlaceRequest(std::uint8_t code, std::uint8_t arg) { link_->PlaceRequest(code, arg); }

}  // namespace zx
