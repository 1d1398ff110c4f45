// TForm1's own duties: the start-up sequence, the single instance, the store
// of the settings and the end of the program; and the wiring of the components.
#include "shell/main_form.h"

#include <exception>
#include <optional>

#include "framework/text.h"
#include "settings/profiles.h"
#include "settings/store.h"

namespace zx {

TForm1::TForm1(fw::Application& app, Platform& platform)
    : TForm1(app, platform, RegisterClientMessages(platform)) {}

TForm1::TForm1(fw::Application& app, Platform& platform, const ClientMessages& messages)
    : fw::Form(app, "Form1", L"TForm1"),  // not translated: the window's class
      platform_(platform),
      adapter_(app, platform),
      injector_(app, platform),
      tray_(app, *this, adapter_, texts_),
      touch_(app, platform, *this, adapter_, injector_, texts_),
      window_(*this, platform, *this, texts_,
              {{[this](std::int32_t seconds) { touch_.SetHoldTime(seconds); }, [this] { touch_.StartCalibration(); }},
               [this](std::uint8_t mode) { mode_.Clicked(mode); }}),
      mode_(app, adapter_, [this](std::uint8_t mode) { window_.device.ShowMode(mode); }),
      keys_(app, platform, *this, adapter_, injector_),
      bridge_(platform, adapter_, messages, *this),
      dispatcher_(app, {[this](std::uint8_t x, std::uint8_t y) { touch_.HandleTouch(x, y); },
                        [this](std::uint8_t group, std::uint8_t code) { keys_.PressButton(group, code); },
                        [this](std::span<const std::uint8_t> body) { bridge_.ForwardToClient(body); },
                        [this](std::uint8_t major, std::uint8_t minor, std::uint8_t mode) {
                          window_.about.ShowAdapterVersion(major, minor);
                          mode_.SelectMode(mode);
                          tray_.Answered(major, minor);
                        }}),
      record_(app, platform, texts_) {
  OnCreate = [this] { FormCreate(); };
  OnDestroy = [this] { FormDestroy(); };
  OnMessage = [this](const fw::WindowMessage& message) { return WndProc(message); };
  OnCopyData = [this](const fw::CopyData& block) { bridge_.ClientMessage(block); };
  OnPower = [this](fw::PowerEvent event) { FormPower(event); };

  injector_.OnElevatedTarget([this] {
    tray_.AVC_LAN.ShowBalloon(kProgramTitle, texts_[TextId::kElevatedTarget], fw::BalloonIcon::kWarning);
  });

  keys_.OnProgramFailed([this](const std::wstring& path) {
    tray_.AVC_LAN.ShowBalloon(kProgramTitle, std::wstring(texts_[TextId::kProgramNotStarted]) + L"\n" + path,
                              fw::BalloonIcon::kWarning);
  });

  // The recording's items between "Настройка" and "Выход".
  tray_.AVC_LAN.menu = {&tray_.N1, &record_.N4, &record_.N5, &tray_.N3};
  adapter_.SetTap([this](link::RecordKind kind, const std::uint8_t* bytes, std::size_t n) { record_.Tap(kind, bytes, n); });

  // When the adapter goes, whatever it was pressing is let go of: a touch cut
  // off in the middle must not leave the left button down for the next one to
  // turn into a drag, nor an armed hold timer right-click after it.
  adapter_.OnTransition([this](bool open) {
    if (!open) injector_.ReleaseAll("adapter closed");
    bridge_.LinkTransition(open);
  });
}

TForm1::~TForm1() {
  if (created()) Destroy();
}

bool TForm1::WndProc(const fw::WindowMessage& message) {
  // 0 is what a failed registration gives; it must not swallow WM_NULL.
  if (show_message_ != 0 && message.msg == show_message_) {
    Show();
    return true;
  }
  // Any device: the adapter may be listed a moment after its own notice.
  if (message.msg == Platform::kWmDeviceChange && message.wparam == Platform::kDbtDeviceArrival) {
    adapter_.DeviceArrived();
    return false;  // the standard handling answers it
  }
  return bridge_.WndProc(message);
}

void TForm1::FormPower(fw::PowerEvent event) {
  if (second_copy_) return;
  switch (event) {
    case fw::PowerEvent::kSuspend:
      platform_.Log("the system is suspending");
      injector_.SetAsleep(true, "the system is suspending");
      adapter_.Suspend();
      return;
    case fw::PowerEvent::kResume:
      platform_.Log("the system has woken");
      injector_.SetAsleep(false, "the system has woken");
      adapter_.Resume();
      return;
    case fw::PowerEvent::kSessionEnding:
      // The process is ended once this returns: what the user did not save
      // stays unsaved, as with "Выход".
      platform_.Log("the session is ending");
      tray_.Stop();
      injector_.Stop("the session is ending");
      device_arrivals_.reset();
      adapter_.Stop();
      // After the link: its close is the recording's last line.
      record_.Stop();
      return;
  }
}

void TForm1::CreateCalibrationScreen() { touch_.Form4.Create(); }

void TForm1::FormCreate() {
  // A window made again (a test's) keeps the name it holds.
  MutexResult mutex;
  if (!instance_mutex_) mutex = platform_.CreateOwnedMutex(kInstanceMutexName);
  // Refused access to the name is another copy too: one that runs elevated,
  // or in another session of the same user.
  if (mutex.last_error == kErrorAlreadyExists || mutex.last_error == kErrorAccessDenied) {
    // Let go of the name and end at the message loop. Nothing else of the
    // start-up runs: a link thread of ours could open or reset the adapter
    // the first copy holds or a client has released, and an icon would be a
    // second one in the tray (it is put up only by the tray's Start).
    platform_.Log("another copy is already running; this one ends");
    mutex.handle.reset();
    second_copy_ = true;
    // The user started us to get at the program: the running copy shows its
    // settings window instead.
    platform_.PostToTopWindow(window_class(), kMainCaption, platform_.RegisterMessage(kShowMessageName));
    app().Terminate();
    return;
  }
  show_message_ = platform_.RegisterMessage(kShowMessageName);
  if (mutex.handle) instance_mutex_ = std::move(mutex.handle);
  platform_.Log("start, version " + fw::Narrow(kProgramVersion));

  window_.about.Label7.SetCaption(kProgramVersion);

  // Before the link starts, so that a recording at every start holds the first open.
  record_.LoadChoice(kSettingsKey);
  adapter_.Start(
      [this](std::span<const std::uint8_t> body, std::size_t length) { dispatcher_.Act(body, length); });
  device_arrivals_ = platform_.RegisterDeviceArrivals(handle());
  // Red, and the hint's reason: after the start, which knows whether the
  // driver was found.
  tray_.Start();

  touch_.CalibStep = 0;
  settings_.MCount = 0;

  // A damaged stored value is reported once the window is complete, so the
  // controls and the hold timer are set up from what could be read.
  std::exception_ptr load_error;
  try {
    LoadSetting(kSettingsKey);
  } catch (...) {
    load_error = std::current_exception();
  }
  window_.FillControls();
  if (load_error) app().HandleException(load_error);
}

void TForm1::FormDestroy() {
  if (second_copy_) return;
  platform_.Log("end");
  // No tick may reach a handler whose objects are going.
  tray_.Stop();
  bridge_.Timer3.SetEnabled(false);
  // Nothing the program pressed stays pressed after it.
  injector_.Stop("the program is ending");
  device_arrivals_.reset();
  adapter_.Stop();
  record_.Stop();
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
  // The language first: a damaged record value must not leave the interface
  // in the wrong one.
  LoadLanguage(key);
  Logged(platform_, "load", [&] {
    // The profiles are read whatever the record's values are like, and the
    // user hears of every damaged value at once.
    std::string damaged;
    const auto collect = [&](auto&& load) {
      try {
        load();
      } catch (const StoreError& e) {
        damaged += (damaged.empty() ? "" : "\n") + std::string(e.what());
      }
    };
    collect([&] { LoadSettings(platform_, key, settings_); });
    collect([&] { LoadProfiles(platform_, key, profiles_); });
    if (!damaged.empty()) throw StoreError(damaged);
  });
}

void TForm1::SaveSetting(const std::wstring& key) {
  Logged(platform_, "save", [&] {
    SaveSettings(platform_, key, settings_);
    SaveProfiles(platform_, key, profiles_);
    // Only a language someone chose: a default keeps following the display
    // language, and a value this version cannot read stays as it was.
    if (texts_.chosen()) SaveLanguageText(platform_, key, LanguageCode(texts_.language()));
  });
}

void TForm1::LoadLanguage(const std::wstring& key) {
  const std::optional<std::wstring> text = LoadLanguageText(platform_, key);
  const std::optional<Language> stored = text ? LanguageFromCode(*text) : std::nullopt;
  if (stored) {
    texts_.Choose(*stored);
  } else {
    texts_.Follow(LanguageForDisplay(platform_.UserUILanguage()));
  }
  platform_.Log(std::string("interface language ") + fw::Narrow(LanguageCode(texts_.language())) +
                (stored ? " (stored)" : " (display language)"));
}

}  // namespace zx
