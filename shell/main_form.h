// TForm1: the main window and the program's hub. It is at once the settings
// window, the owner of the run-time state and of the link thread, and the window
// the client program talks to. Its roles are split across folders:
//   shell/     start-up, tray icon, status poll, hide and exit, and
//              LoadSetting / SaveSetting over the store of settings/
//   events/    ThreadMessage, the requests, the button keystrokes, the touch
//              pointer and the calibration points
//   bridge/    the client program's handshake, texts and link notices
//   ui/        the settings window: per tab, a struct of its controls and their
//              layout (ui/<tab>.h); BuildControls wires their handlers
// Everything here runs on the main thread, except what the link thread does
// through the USBThread object.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/client_text.h"
#include "events/calibration_form.h"
#include "framework/forms.h"
#include "link/usb_thread.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "ui/about_tab.h"
#include "ui/binding_tabs.h"
#include "ui/device_tab.h"
#include "ui/touch_tab.h"

namespace zx {

constexpr wchar_t kSettingsKey[] = L"Software\\Velmora\\Zarvex Adapter";
constexpr char kInstanceMutexName[] = "Zarvex Interface";
constexpr wchar_t kProgramVersion[] = L"4.02";
constexpr wchar_t kProgramTitle[] = L"Zarvex Interface";
constexpr wchar_t kMainCaption[] = L"Настройка Zarvex interface";

// Tray images, in the image list's order.
enum TrayImage : int { kTrayGreen = 0, kTrayYellow = 1, kTrayRed = 2 };

// The numbers of the client's two registered messages.
struct ClientMessages {
  std::uint32_t WM_AVC_Request = 0;
  std::uint32_t WM_AVC_Answer = 0;
};
// Registers both, request first. The program does this once, before any window
// exists, and keeps the numbers for the life of the process.
ClientMessages RegisterClientMessages(Platform& platform);

// How long a text to the client may wait for the client's window. A client that
// lets a text time out is not sent to again until it handles its messages (or
// announces itself anew), so one that hangs costs this much once.
constexpr std::uint32_t kClientSendTimeoutMs = 1000;

class TForm1 : public fw::Form {
 public:
  TForm1(fw::Application& app, Platform& platform, const ClientMessages& messages);
  // Registers the client's messages itself (for tests).
  TForm1(fw::Application& app, Platform& platform);
  ~TForm1() override;

  // --- shell ---
  void FormCreate();
  void FormDestroy();
  void AVC_LANStartup(bool& ShowMainForm);
  void N1Click();
  void N3Click();
  void Button4Click();
  void Timer1Timer();

  // --- settings store ---
  void LoadSetting(const std::wstring& key);
  void SaveSetting(const std::wstring& key);

  // --- message dispatch and requests ---
  // Runs on the main thread during the link thread's hand-over; reads Link().RxBuf.
  void ThreadMessage();
  // Queues a beep; `text` in the run-time integer syntax ("$01", "2").
  void Beep(const std::string& text);
  void RadioButton1Click();
  void RadioButton2Click();
  void RadioButton3Click();
  void RadioButton4Click();
  void RadioButton5Click();

  // --- client bridge ---
  // Sees every message of the window first; takes the client's announcement.
  bool WndProc(const fw::WindowMessage& message);
  // WM_COPYDATA: a text from the client.
  void ClientMessage(const fw::CopyData& block);
  // Sends the first 2 x count characters of ClientText to the client.
  void SendToClient(std::uint8_t count);
  // The link notices, every 500 ms.
  void Timer3Timer();
  // The client's copy of the report in Link().RxBuf, if a client is registered
  // and the type is one it is told of.
  void ForwardToClient();
  const bridge::ClientState& client() const { return client_; }
  const ClientMessages& client_messages() const { return messages_; }

  // --- button keystrokes ---
  void PressBinding(std::uint8_t mods, std::uint8_t key);
  // By the layout of the window that gets the input (see events/key_names.h).
  std::wstring KeyName(std::uint16_t key);
  static std::wstring StatToStr(std::uint8_t mods);
  static std::uint8_t ShiftStat(const fw::ShiftState& shift);

  // --- settings window: the binding tabs and the key capture (ui/) ---
  void Button1Click();  // "Сохранить"
  void Button2Click();  // "Отменить"
  void CheckBox1Click();
  void CheckBox2Click();
  void CheckBox3Click();
  void CheckBox4Click();
  void CheckBox5Click();
  void CheckBox6Click();
  void CheckBox8Click();
  void CheckBox9Click();
  void CheckBox10Click();
  void CheckBox11Click();
  void FormKeyDown(std::uint16_t& Key, fw::ShiftState Shift);

  // --- touch pointer and calibration ---
  // A touch report (type MsgTouch) with its raw x and y.
  void HandleTouch(std::uint8_t raw_x, std::uint8_t raw_y);
  void Timer2Timer();
  // Takes one calibration point from RxBuf bytes 1 and 2.
  void AdjustTouch();

  // --- touch tab ---
  void CheckBox7Click();
  void ScrollBar1Change();
  void ComboBox1Change();
  void Button3Click();

  // How long the end of the program waits for the link thread to close the
  // adapter. The thread looks at the request at least every 10 ms; a driver
  // that hangs in a call must not keep the process alive.
  static constexpr std::chrono::milliseconds kLinkExitWait{250};
  void SetLinkExitWait(std::chrono::milliseconds wait) { link_exit_wait_ = wait; }

  link::USBThread& Link() { return *link_; }
  bool has_link() const { return link_ != nullptr; }
  Platform& platform() { return platform_; }
  SettingsRecord& settings() { return settings_; }

  // --- components ---
  fw::TrayIcon AVC_LAN;
  fw::MenuItem N1;
  fw::MenuItem N3;
  fw::Timer Timer1;
  fw::Timer Timer2;
  fw::Timer Timer3;

  fw::PageControl PageControl1;
  fw::TabSheet TabSheet1;
  fw::TabSheet TabSheet2;
  fw::TabSheet TabSheet3;
  fw::TabSheet TabSheet4;
  fw::TabSheet TabSheet5;
  fw::Button Button4;

  // The tabs' controls (ui/), each group on its sheet.
  BindingTabs bindings{TabSheet1, TabSheet4};
  AboutTab about{TabSheet3};
  DeviceTab device{TabSheet5};
  TouchTab touch{TabSheet2};

  // Created hidden after this window (see main.cpp), lives as long as it.
  TForm4 Form4{app(), *this};

  // Touch state, main thread only.
  bool TouchDown = false;
  bool RightClicked = false;
  std::int32_t HoldX = 0;
  std::int32_t HoldY = 0;
  std::uint8_t CalibStep = 0;
  std::int32_t CalX1 = 0;
  std::int32_t CalY1 = 0;
  std::int32_t CalX2 = 0;
  std::int32_t CalY2 = 0;
  // Whether the adapter was open at Timer3Timer's last look.
  std::uint8_t LinkReported = 0;

 private:
  // ui/: captions, positions and handler wiring of the window's controls.
  void BuildControls();
  void WireBindingTabs();
  void BuildTouchTab();
  // Fills the controls from the record after a load at start, in ten steps.
  void FillControls();
  // The binding rows' parts of the filling and of Cancel.
  void BindingSwitch(Binding binding);
  void TickBindings();
  void ShowBindingTexts();
  void EnableBindingEdits();
  // The touch tab's steps of the filling.
  void FillMonitorChoice();
  void FillRightClick();
  // Places a two-byte request in the link's slot, payload and length first.
  void PlaceRequest(std::uint8_t code, std::uint8_t arg);

  Platform& platform_;
  SettingsRecord settings_;
  std::unique_ptr<link::USBThread> link_;
  std::chrono::milliseconds link_exit_wait_ = kLinkExitWait;
  std::unique_ptr<OwnedHandle> instance_mutex_;

  ClientMessages messages_;
  bridge::ClientState client_;
  // Set when a text to the client timed out; cleared once its window handles
  // a message again, or by the next announcement. Texts meanwhile are lost.
  bool client_stalled_ = false;
  std::uint64_t stall_count_ = 0;  // tells a stale "responsive again" apart
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The link thread's way to the support log. Shared with the thread, so that
  // a thread the end of the program leaves behind finds it closed instead of
  // reaching a platform that is gone.
  struct LinkLog {
    std::mutex mutex;
    Platform* platform = nullptr;
  };
  std::shared_ptr<LinkLog> link_log_;
};

// Draws the three tray images: green, yellow and red balls, 16 x 16.
std::vector<fw::Bitmap> TrayImages();

}  // namespace zx
