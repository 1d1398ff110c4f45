// The Win32 backend: real windows for fw::Form and its controls, window-message
// timers, the notification-area icon, the message loop, the worker hand-over
// and the error box.
//
// Contract:
// - Everything but RunOnMainThread, PostFromWorker and CancelMainThreadCalls runs on the thread
//   that created the backend (the main thread), which owns every window.
// - Every message that runs a framework handler runs it through
//   Application::Guard, so an exception never crosses a window procedure.
// - Key preview: the loop hands each WM_KEYDOWN / WM_SYSKEYDOWN aimed at a form's
//   window to Form::KeyDown before the control sees it; a key changed to 0 is
//   taken: neither the control nor the window's default handling gets it, nor
//   its release, nor the context menu the system posts for a released Menu key,
//   and the application command the system sends for a media, volume, browser
//   or launch key while taking it from the queue (before the preview has seen
//   it) is answered as handled instead of reaching the shell. Each press is
//   previewed once.
// - fw::FocusedControl is the system's keyboard focus: set from the focus
//   messages of the peers' windows and checked again before a key is previewed
//   and after every dispatched message.
// - Keyboard use as in a dialog: Tab and Shift+Tab move between the controls of
//   the shown sheet and the form, Ctrl+Tab and Ctrl+Shift+Tab change the page,
//   Enter presses the focused button, Space ticks a check box. Key preview sees
//   every key before any of that.
// - A form whose bounds() are not empty takes its position and outer size from
//   them; otherwise the system places it and client_width x client_height is
//   its client area.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <bitset>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "framework/forms.h"
#include "framework/hand_over.h"
#include "platform/win32/scoped.h"

namespace fw::win32 {

class WindowPeer;
class TrayIconPeer;

// Private messages of the utility window.
constexpr UINT kMsgHandOver = WM_APP + 1;
constexpr UINT kMsgTray = WM_APP + 2;  // wParam: icon id, lParam: mouse message
constexpr UINT kMsgPosted = WM_APP + 3;  // runs the oldest posted task

class Win32Backend : public Backend {
 public:
  Win32Backend();
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  void CreateWindows(Form& form) override;
  void DestroyWindows(Form& form) override;
  std::unique_ptr<TimerPeer> CreateTimer(Timer& timer) override;
  std::unique_ptr<TrayPeer> CreateTray(TrayIcon& tray, Form& owner) override;
  void RunLoop() override;
  void PostQuit() override;
  void ProcessMessages() override;
  void Post(std::function<void()> message) override;
  void RunOnMainThread(const std::function<void()>& task) override;
  std::uint64_t PostFromWorker(std::function<void()> task) override;
  bool WithdrawPosted(std::uint64_t id) override;
  void DispatchWaiting() override;
  bool MessagesWaiting() override { return HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0; }
  void CancelMainThreadCalls() override;
  void ShowError(const std::wstring& caption, const std::wstring& text) override;

  // Runs on the main thread when the display layout changes (WM_DISPLAYCHANGE).
  std::function<void()> OnDisplayChange;

  // The shell's notification-area call, Shell_NotifyIconW: true when the shell
  // took the request. Tests put a shell of their own here.
  std::function<bool(DWORD message, NOTIFYICONDATAW& data)> shell_notify;
  // How long a tray icon the shell refused waits before it is offered again.
  UINT tray_retry_ms = 2000;

  // For the peers.
  // WM_APPCOMMAND `lp` has reached `form`'s window: true when it comes from a
  // key that the form's preview takes, which then goes no further.
  bool TakesAppCommandKey(Form& form, LPARAM lp);
  HINSTANCE instance() const { return instance_; }
  // A hidden top-level window (not message-only, so that it hears the shell's
  // "TaskbarCreated" broadcast): timers, tray callbacks and hand-overs.
  HWND utility() const { return utility_.get(); }
  void Register(HWND hwnd, WindowPeer* peer) { peers_[hwnd] = peer; }
  void Unregister(HWND hwnd) { peers_.erase(hwnd); }
  WindowPeer* PeerOf(HWND hwnd) const;
  // The system has moved the keyboard focus to `hwnd` (null: to no window of ours).
  void FocusMovedTo(HWND hwnd);
  // Brushes live as long as the backend; system colours use the system's.
  HBRUSH Brush(Color color);
  static COLORREF ColorRef(Color color);

  UINT AddTimer(Timer& timer);
  void RemoveTimer(UINT id);
  UINT AddTray(TrayIconPeer& tray);
  void RemoveTray(UINT id);
  // The utility window's timer that offers tray icon `id` to the shell again;
  // apart from the framework timers' numbers.
  static UINT_PTR TrayRetryTimer(UINT id) { return kTrayRetryTimers + id; }

 private:
  static constexpr UINT_PTR kTrayRetryTimers = 0x40000000;

  static LRESULT CALLBACK UtilityProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OnUtilityMessage(UINT msg, WPARAM wp, LPARAM lp);
  void OnTimer(UINT_PTR id);
  void OnTray(UINT id, UINT mouse_message);
  void OnTaskbarCreated();

  // One message of the loop: key preview, dialog keys, dispatch, focus.
  void Dispatch(MSG& msg);
  bool PreviewKey(MSG& msg);
  // The release of a taken key; and the keyboard context menu of a taken Menu key.
  bool TakenRelease(const MSG& msg);
  // Ctrl+Tab and Enter on a button; true when the key was used.
  bool NavigationKey(const MSG& msg);
  void SyncFocus();
  Form* FormOfWindow(HWND hwnd) const;

  HINSTANCE instance_;
  UINT taskbar_created_ = 0;
  zx::win::ScopedWindow utility_;
  std::unordered_map<HWND, WindowPeer*> peers_;
  std::map<Color, zx::win::ScopedBrush> brushes_;
  std::map<UINT, Timer*> timers_;
  std::map<UINT, TrayIconPeer*> trays_;
  UINT next_timer_ = 1;
  UINT next_tray_ = 1;
  std::vector<Form*> forms_;
  HandOverQueue hand_overs_;
  std::mutex posted_mutex_;  // Post may come from any thread
  std::deque<std::function<void()>> posted_;

  // Keys whose press the preview took and whose release is still to come.
  std::bitset<256> taken_;
  // A taken Menu key has been released: the context menu the system posts for it goes.
  bool drop_key_menu_ = false;
  // A key previewed from its application command, ahead of its press, and
  // what the preview made of it; the press that follows takes that answer.
  struct EarlyPreview {
    UINT vk;
    std::uint16_t key;
  };
  std::optional<EarlyPreview> early_;
  // The press being dispatched after the preview let it through: an
  // application command from its default handling is the control's to act on.
  WPARAM dispatching_press_ = 0;
};

}  // namespace fw::win32
