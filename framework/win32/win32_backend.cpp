#include "framework/win32/win32_backend.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "framework/win32/win32_containers.h"
#include "framework/win32/win32_system.h"
#include "framework/win32/win32_tray.h"

namespace fw::win32 {

namespace {

constexpr wchar_t kUtilityClass[] = L"ZxUtilityWindow";

class Win32TimerPeer : public TimerPeer {
 public:
  Win32TimerPeer(Win32Backend& backend, Timer& timer)
      : backend_(backend), timer_(timer), id_(backend.AddTimer(timer)) {}
  ~Win32TimerPeer() override {
    KillTimer(backend_.utility(), id_);
    backend_.RemoveTimer(id_);
  }
  // SetTimer on a running id restarts its period, as the framework asks.
  void Changed() override {
    KillTimer(backend_.utility(), id_);
    if (timer_.enabled() && timer_.interval() != 0) SetTimer(backend_.utility(), id_, timer_.interval(), nullptr);
  }

 private:
  Win32Backend& backend_;
  Timer& timer_;
  UINT id_;
};

bool IsSystemColor(Color color) { return (color & 0xFF000000u) == 0xFF000000u; }
int SystemIndex(Color color) { return static_cast<int>(color & 0xFFu); }
bool Down(int vk) { return GetKeyState(vk) < 0; }

}  // namespace

Win32Backend::Win32Backend()
    : shell_notify([](DWORD message, NOTIFYICONDATAW& data) { return Shell_NotifyIconW(message, &data) != FALSE; }),
      instance_(GetModuleHandleW(nullptr)) {
  // The system's UxTheme first: the common controls load it by name when they
  // first draw, and then take the copy already loaded.
  System();
  INITCOMMONCONTROLSEX icc{};
  icc.dwSize = sizeof(icc);
  icc.dwICC = ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&icc);
  RegisterContainerClass(instance_, kSheetClass, nullptr);
  RegisterContainerClass(instance_, kPanelClass, nullptr);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = UtilityProc;
  wc.hInstance = instance_;
  wc.lpszClassName = kUtilityClass;
  RegisterClassExW(&wc);
  taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  utility_.Reset(CreateWindowExW(WS_EX_TOOLWINDOW, kUtilityClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 instance_, this));
  // The shell runs as the user; a program started with administrator rights
  // would not hear its broadcast without leave (and would lose its icon for
  // good when the shell restarts).
  if (auto allow = System().ChangeWindowMessageFilterEx; allow && taskbar_created_ != 0 && utility_)
    allow(utility_.get(), taskbar_created_, MSGFLT_ALLOW, nullptr);
}

Win32Backend::~Win32Backend() {
  if (utility_) SetWindowLongPtrW(utility_.get(), GWLP_USERDATA, 0);
}

// --- windows ---

void Win32Backend::CreateWindows(Form& form) {
  CreatePeers(*this, form, nullptr, nullptr);
  forms_.push_back(&form);
}

void Win32Backend::DestroyWindows(Form& form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), &form), forms_.end());
  DestroyPeers(form);
  SyncFocus();
}

WindowPeer* Win32Backend::PeerOf(HWND hwnd) const {
  auto it = peers_.find(hwnd);
  return it == peers_.end() ? nullptr : it->second;
}

HBRUSH Win32Backend::Brush(Color color) {
  if (IsSystemColor(color)) return GetSysColorBrush(SystemIndex(color));
  auto& brush = brushes_[color];
  if (!brush) brush.Reset(CreateSolidBrush(color));
  return brush.get();
}

COLORREF Win32Backend::ColorRef(Color color) {
  return IsSystemColor(color) ? GetSysColor(SystemIndex(color)) : static_cast<COLORREF>(color);
}

Form* Win32Backend::FormOfWindow(HWND hwnd) const {
  if (!hwnd) return nullptr;
  WindowPeer* peer = PeerOf(GetAncestor(hwnd, GA_ROOT));
  if (!peer || peer->control().kind() != Kind::kForm) return nullptr;
  return &static_cast<Form&>(peer->control());
}

// --- timers and tray icons ---

std::unique_ptr<TimerPeer> Win32Backend::CreateTimer(Timer& timer) {
  return std::make_unique<Win32TimerPeer>(*this, timer);
}

UINT Win32Backend::AddTimer(Timer& timer) {
  timers_[next_timer_] = &timer;
  return next_timer_++;
}

void Win32Backend::RemoveTimer(UINT id) { timers_.erase(id); }

void Win32Backend::OnTimer(UINT_PTR id) {
  if (id > kTrayRetryTimers) {
    auto tray = trays_.find(static_cast<UINT>(id - kTrayRetryTimers));
    if (tray != trays_.end()) tray->second->Retry();
    return;
  }
  auto it = timers_.find(static_cast<UINT>(id));
  if (it == timers_.end()) return;
  Timer* timer = it->second;
  timer->app().Guard([timer] { timer->Fire(); });
}

std::unique_ptr<TrayPeer> Win32Backend::CreateTray(TrayIcon& tray, Form& owner) {
  return std::make_unique<TrayIconPeer>(*this, tray, owner.app());
}

UINT Win32Backend::AddTray(TrayIconPeer& tray) {
  trays_[next_tray_] = &tray;
  return next_tray_++;
}

void Win32Backend::RemoveTray(UINT id) { trays_.erase(id); }

void Win32Backend::OnTray(UINT id, UINT mouse_message) {
  auto it = trays_.find(id);
  if (it != trays_.end()) it->second->OnMouse(mouse_message);
}

void Win32Backend::OnTaskbarCreated() {
  for (auto& [id, tray] : trays_) tray->Add();
}

LRESULT CALLBACK Win32Backend::UtilityProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && hwnd == self->utility_.get()) return self->OnUtilityMessage(msg, wp, lp);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT Win32Backend::OnUtilityMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_TIMER: OnTimer(wp); return 0;
    case kMsgHandOver: hand_overs_.RunPending(); return 0;
    case kMsgPosted: {
      std::function<void()> message;
      {
        std::lock_guard<std::mutex> lock(posted_mutex_);
        if (posted_.empty()) return 0;
        message = std::move(posted_.front());
        posted_.pop_front();
      }
      message();
      return 0;
    }
    case kMsgTray: OnTray(static_cast<UINT>(wp), LOWORD(lp)); return 0;
    case WM_DISPLAYCHANGE:
      if (OnDisplayChange) OnDisplayChange();
      return DefWindowProcW(utility_.get(), msg, wp, lp);
    default:
      if (taskbar_created_ != 0 && msg == taskbar_created_) {
        OnTaskbarCreated();
        return 0;
      }
      return DefWindowProcW(utility_.get(), msg, wp, lp);
  }
}

// --- the message loop ---

void Win32Backend::RunLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) Dispatch(msg);
}

void Win32Backend::PostQuit() { PostQuitMessage(0); }

void Win32Backend::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Leave it for the main loop, which must end on it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    Dispatch(msg);
  }
}

void Win32Backend::DispatchWaiting() {
  // The hand-over's wake-up is left out, but put back before anything else is
  // dispatched: a modal loop that a message enters must still find it.
  bool woken = false;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.hwnd == utility_.get() && msg.message == kMsgHandOver) {
      woken = true;
      continue;
    }
    if (woken) {
      PostMessageW(utility_.get(), kMsgHandOver, 0, 0);
      woken = false;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    Dispatch(msg);
  }
  if (woken) PostMessageW(utility_.get(), kMsgHandOver, 0, 0);
}

void Win32Backend::Post(std::function<void()> message) {
  {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    posted_.push_back(std::move(message));
  }
  PostMessageW(utility_.get(), kMsgPosted, 0, 0);
}

void Win32Backend::Dispatch(MSG& msg) {
  const bool press = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  if (press) {
    drop_key_menu_ = false;
    // The capture reads the focused control: it must be the system's now.
    SyncFocus();
    if (!PreviewKey(msg)) return;
    if (NavigationKey(msg)) {
      SyncFocus();
      return;
    }
  } else if (TakenRelease(msg)) {
    return;
  }
  // Tab and arrow keys move between a form's controls as in a dialog.
  if (Form* form = FormOfWindow(msg.hwnd)) {
    if (auto* peer = dynamic_cast<WindowPeer*>(form->peer()); peer && IsDialogMessageW(peer->hwnd(), &msg)) {
      SyncFocus();
      return;
    }
  }
  TranslateMessage(&msg);
  dispatching_press_ = press ? msg.wParam : 0;
  DispatchMessageW(&msg);
  dispatching_press_ = 0;
  SyncFocus();
}

namespace {

ShiftState CurrentShift() {
  ShiftState shift;
  shift.shift = Down(VK_SHIFT);
  shift.alt = Down(VK_MENU);
  shift.ctrl = Down(VK_CONTROL);
  shift.left = Down(VK_LBUTTON);
  shift.right = Down(VK_RBUTTON);
  shift.middle = Down(VK_MBUTTON);
  return shift;
}

}  // namespace

bool Win32Backend::PreviewKey(MSG& msg) {
  const std::optional<EarlyPreview> early = std::exchange(early_, std::nullopt);
  Form* form = FormOfWindow(msg.hwnd);
  if (!form) return true;
  const UINT vk = static_cast<UINT>(msg.wParam & 0xFF);
  auto key = static_cast<std::uint16_t>(msg.wParam);
  if (early && early->vk == msg.wParam) {
    key = early->key;
  } else {
    const ShiftState shift = CurrentShift();
    form->app().Guard([form, &key, shift] { form->KeyDown(key, shift); });
  }
  taken_[vk] = key == 0;
  msg.wParam = key;
  return key != 0;
}

bool Win32Backend::TakenRelease(const MSG& msg) {
  if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
    const UINT vk = static_cast<UINT>(msg.wParam & 0xFF);
    if (!taken_[vk]) return false;
    taken_[vk] = false;
    // The system posts the context menu when it takes the release from the queue.
    drop_key_menu_ = vk == VK_APPS;
    return true;
  }
  if (msg.message == WM_CONTEXTMENU && msg.lParam == -1 && drop_key_menu_) {
    drop_key_menu_ = false;
    return true;
  }
  return false;
}

bool Win32Backend::TakesAppCommandKey(Form& form, LPARAM lp) {
  if (GET_DEVICE_LPARAM(lp) != FAPPCOMMAND_KEY || !form.key_preview()) return false;
  const int command = GET_APPCOMMAND_LPARAM(lp);
  // The commands the system makes of the keys from VK_BROWSER_BACK to VK_LAUNCH_APP2, in their order.
  if (command < APPCOMMAND_BROWSER_BACKWARD || command > APPCOMMAND_LAUNCH_APP2) return false;
  const UINT vk = VK_BROWSER_BACK + static_cast<UINT>(command - APPCOMMAND_BROWSER_BACKWARD);
  // From the default handling of a press the preview has let through.
  if (dispatching_press_ == vk) return false;
  // Sent while the system takes the press from the queue: preview it now, and
  // let the press that follows take the answer.
  SyncFocus();
  auto key = static_cast<std::uint16_t>(vk);
  const ShiftState shift = CurrentShift();
  form.app().Guard([&form, &key, shift] { form.KeyDown(key, shift); });
  early_ = EarlyPreview{vk, key};
  return key == 0;
}

namespace {

PageControl* FirstPageControl(Control& control) {
  for (Control* child : control.children()) {
    if (child->kind() == Kind::kPageControl) return static_cast<PageControl*>(child);
    if (PageControl* inner = FirstPageControl(*child)) return inner;
  }
  return nullptr;
}

}  // namespace

bool Win32Backend::NavigationKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  Form* form = FormOfWindow(msg.hwnd);
  if (!form) return false;
  if (msg.wParam == VK_TAB && Down(VK_CONTROL)) {
    PageControl* pages = FirstPageControl(*form);
    auto* tab = pages ? dynamic_cast<WindowPeer*>(pages->peer()) : nullptr;
    if (!tab) return false;
    int count = 0;
    for (Control* child : pages->children()) count += child->kind() == Kind::kTabSheet ? 1 : 0;
    if (count == 0) return true;
    const int next = (pages->active_page() + (Down(VK_SHIFT) ? count - 1 : 1)) % count;
    form->app().Guard([pages, next] { pages->SetActivePage(next); });
    // The focus must not stay on a control of the sheet that has just gone.
    ::SetFocus(tab->hwnd());
    return true;
  }
  if (msg.wParam == VK_RETURN) {
    HWND focus = GetFocus();
    WindowPeer* peer = PeerOf(focus);
    if (!peer || peer->control().kind() != Kind::kButton || !IsWindowEnabled(focus)) return false;
    SendMessageW(focus, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

void Win32Backend::FocusMovedTo(HWND focus) {
  for (HWND h = focus; h; h = GetParent(h)) {
    if (WindowPeer* peer = PeerOf(h)) {
      SetFocusedControl(peer->control().kind() == Kind::kForm ? nullptr : &peer->control());
      return;
    }
  }
  SetFocusedControl(nullptr);
}

void Win32Backend::SyncFocus() { FocusMovedTo(GetFocus()); }

// --- the worker hand-over ---

void Win32Backend::RunOnMainThread(const std::function<void()>& task) {
  // The message only wakes the main thread; the task stays in the queue, so a
  // cancelled call can take it back before anyone uses it.
  hand_overs_.Call(task, [this] { PostMessageW(utility_.get(), kMsgHandOver, 0, 0); });
}

std::uint64_t Win32Backend::PostFromWorker(std::function<void()> task) {
  return hand_overs_.Post(std::move(task), [this] { PostMessageW(utility_.get(), kMsgHandOver, 0, 0); });
}

bool Win32Backend::WithdrawPosted(std::uint64_t id) { return hand_overs_.Withdraw(id); }

void Win32Backend::CancelMainThreadCalls() { hand_overs_.Cancel(); }

// --- the error box ---

void Win32Backend::ShowError(const std::wstring& caption, const std::wstring& text) {
  // Owned by the main window only while the user sees it; a box owned by a
  // hidden window would have no taskbar button and could stay out of sight.
  HWND owner = nullptr;
  if (!forms_.empty()) {
    if (Form* main = forms_.front()->app().main_form()) {
      auto* peer = dynamic_cast<WindowPeer*>(main->peer());
      if (peer && IsWindowVisible(peer->hwnd())) owner = peer->hwnd();
    }
  }
  // A tray program seldom holds the foreground when something goes wrong: the
  // box asks for it, and stays above other programs' windows when the system
  // refuses (it then flashes its taskbar button instead).
  MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP | MB_SETFOREGROUND | MB_TOPMOST);
}

}  // namespace fw::win32
