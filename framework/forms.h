// Forms, timers, the tray icon, the application object and the backend seam.
//
// Application owns the message loop through a Backend. Two backends exist: the
// Win32 one (framework/win32, mingw only) and the headless one (headless.h) for
// native tests. Everything here is used on the main thread only, except
// Application::Synchronize, which is the worker threads' way in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/canvas.h"
#include "framework/controls.h"

namespace fw {

class Application;

enum class BorderStyle { kSizeable, kSingleNoIcons, kNone };

// Where a form appears when it is shown.
enum class FormPosition {
  kDefault,         // its own bounds when it has them, else where the system puts it
  kWorkAreaCenter,  // centred on the primary monitor's work area whenever it comes on screen
};

// The place of a window of `width` x `height` centred on `area` (both in
// device pixels). A window larger than the area keeps its top-left corner in
// it, so that its caption stays within reach; an odd pixel goes to the right
// and the bottom.
Rect CenteredIn(const Rect& area, int width, int height);

// What the system tells a top-level window of sleep and of the end of the
// session.
enum class PowerEvent {
  kSuspend,        // the system is about to sleep or hibernate
  kResume,         // it has woken again
  kSessionEnding,  // the user's session ends; the process is ended soon after
};

// A window message as the form's window procedure receives it.
struct WindowMessage {
  std::uint32_t msg = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
};

// A block of data another program sent to the form's window (WM_COPYDATA),
// valid only while the handler runs.
struct CopyData {
  std::uint64_t sender = 0;  // the message's wParam, by convention the sender's window
  std::uint64_t tag = 0;     // dwData
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;      // cbData
};

class Form : public Control {
 public:
  // `window_class` is the registered class name of its window ("TForm1").
  Form(Application& app, std::string name, std::wstring window_class);
  ~Form() override;

  Application& app() const { return app_; }
  const std::wstring& window_class() const { return window_class_; }

  int client_width() const { return client_width_; }
  int client_height() const { return client_height_; }
  void SetClientSize(int width, int height);
  BorderStyle border() const { return border_; }
  void SetBorder(BorderStyle border) { border_ = border; }
  bool key_preview() const { return key_preview_; }
  void SetKeyPreview(bool on) { key_preview_ = on; }
  const std::wstring& font_name() const { return font_name_; }
  int font_height() const { return font_height_; }
  void SetFont(std::wstring name, int height_px);
  FormPosition position() const { return position_; }
  void SetPosition(FormPosition position) { position_ = position; }

  // Creates the real window and its children's through the backend; runs
  // OnCreate afterwards. The form stays hidden.
  void Create();
  // Runs OnShow, then shows the window (restored, if something minimised it)
  // and brings it to the front, whatever the core believed the window's state
  // was: bounds set by the handler are in place when the window first appears.
  void Show();
  // Hides the window and its taskbar button, whoever showed it.
  void Hide();
  void BringToFront();
  // Minimised by the system or another program (the window itself offers no
  // minimise box); followed from the window, cleared by Show.
  bool minimized() const { return minimized_; }
  void SetMinimized(bool minimized) { minimized_ = minimized; }
  // Closes the form: runs OnClose and hides it; closing the application's main
  // form asks the application to end.
  void Close();
  // Destroys the real window, running OnDestroy first.
  void Destroy();
  bool created() const { return created_; }

  // Key preview: the backend calls this for every key press in the form
  // before the focused control sees it. `key` may be changed by the handler;
  // changed to 0, the press is taken: the control and the system's default
  // handling get neither it nor its release.
  void KeyDown(std::uint16_t& key, ShiftState shift);

  // The form's drawing surface; it draws on the window once that exists.
  Canvas& canvas() { return canvas_; }
  // The backend's repaint (or a test's): runs OnPaint. The Win32 backend has
  // filled the background with the form's colour by then.
  void Paint();
  // The window's handle as a number; 0 while the form has no window.
  std::uint64_t handle() const { return peer() ? peer()->Handle() : 0; }
  // The backend calls this for every message of the form's window before its
  // standard handling. True when OnMessage took it: its result is 0 and the
  // message goes no further.
  bool Message(const WindowMessage& message);
  // The standard handling of WM_COPYDATA: runs OnCopyData. The result is 0.
  void ReceiveCopyData(const CopyData& block);
  // The system's power and session messages, as the backend has read them:
  // runs OnPower. The system may tell a window twice of the same sleep or
  // wake (a broadcast and a registered notification; an automatic resume
  // and then the user's); a second report of the state already reported
  // runs nothing.
  void ReceivePower(PowerEvent event);

  std::function<void()> OnCreate;
  std::function<void()> OnDestroy;
  std::function<void()> OnShow;
  std::function<void()> OnClose;
  std::function<void(std::uint16_t& key, ShiftState shift)> OnKeyDown;
  std::function<void()> OnPaint;
  // Sees every message of the window first (registered messages included);
  // returns true for a message it has handled.
  std::function<bool(const WindowMessage& message)> OnMessage;
  std::function<void(const CopyData& block)> OnCopyData;
  // Suspend, resume and the end of the session. Runs on the main thread from
  // the window's message; the session-ending event runs before the system
  // ends the process, which it does soon after the handler returns. The
  // power and session messages are answered by the framework (the session may
  // end, the system may sleep), whatever OnMessage made of them.
  std::function<void(PowerEvent event)> OnPower;

 private:
  Application& app_;
  Canvas canvas_;
  std::wstring window_class_;
  int client_width_ = 0;
  int client_height_ = 0;
  BorderStyle border_ = BorderStyle::kSizeable;
  bool key_preview_ = false;
  std::wstring font_name_ = L"Arial";
  int font_height_ = 13;
  bool created_ = false;
  bool minimized_ = false;
  FormPosition position_ = FormPosition::kDefault;
  // The last sleep or wake reported to OnPower; neither before the first.
  enum class PowerState { kUnknown, kSuspended, kAwake } power_state_ = PowerState::kUnknown;
};

class TimerPeer {
 public:
  virtual ~TimerPeer() = default;
  virtual void Changed() = 0;  // interval or enabled changed
};

// A window-message timer of the main thread. An interval of 0 never fires.
class Timer {
 public:
  Timer(Application& app, std::string name);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  Application& app() const { return app_; }
  const std::string& name() const { return name_; }
  std::uint32_t interval() const { return interval_; }
  // Changing the interval of an enabled timer restarts its period.
  void SetInterval(std::uint32_t ms);
  bool enabled() const { return enabled_; }
  // Enabling an enabled timer changes nothing; enabling a disabled one starts
  // a full period.
  void SetEnabled(bool enabled);
  // The backend's (or a test's) expiry: runs OnTimer when enabled and the
  // interval is not 0.
  void Fire();
  std::function<void()> OnTimer;

 private:
  Application& app_;
  std::string name_;
  std::uint32_t interval_ = 1000;
  bool enabled_ = false;
  std::unique_ptr<TimerPeer> peer_;
};

// A picture in 32-bit ARGB (alpha in the top byte), row by row from the top.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

struct MenuItem {
  std::string name;
  std::wstring caption;
  std::function<void()> OnClick;
  bool checked = false;  // shown with a check mark
};

enum class BalloonIcon { kInfo, kWarning };

// A notice shown beside the tray icon.
struct Balloon {
  std::wstring title;
  std::wstring text;
  BalloonIcon icon = BalloonIcon::kInfo;
  bool operator==(const Balloon&) const = default;
};

class TrayPeer {
 public:
  virtual ~TrayPeer() = default;
  virtual void Changed() = 0;  // image, hint or visibility changed
  virtual void ShowBalloon(const Balloon& balloon) = 0;
};

// An icon in the notification area with a popup menu, opened by either mouse
// button. It is there whenever the shell is: an add that the shell refuses
// (while it starts) is tried again until it is taken, an icon that went away
// is added again at its next change, and all of it is put back when the
// shell's taskbar is created anew.
class TrayIcon {
 public:
  TrayIcon(Application& app, std::string name);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  void SetImages(std::vector<Bitmap> images) { images_ = std::move(images); }
  const std::vector<Bitmap>& images() const { return images_; }
  int image_index() const { return image_index_; }
  void SetImageIndex(int index);
  const std::wstring& hint() const { return hint_; }
  void SetHint(std::wstring hint);
  // The menu's items in order; the icon does not own what the callbacks use.
  std::vector<MenuItem*> menu;

  // Raises OnStartup, once: its flag decides whether the application shows
  // its main form when the loop starts. A program that puts its icon up only
  // once it knows it will run raises it first, so that the form stays hidden
  // either way.
  void Startup();
  // Puts the icon into the notification area (Startup first, if not yet).
  void Show(Form& owner);
  void Hide();
  bool shown() const { return peer_ != nullptr; }
  // The user picked a menu item (the backend's or a test's action).
  void Pick(const std::string& item_name);
  // A balloon notice beside the icon, in the shell's own style and for as
  // long as the shell keeps it. Shown as soon as the icon is in the
  // notification area: one asked for before that waits for it.
  void ShowBalloon(std::wstring title, std::wstring text, BalloonIcon icon = BalloonIcon::kInfo);

  std::function<void(bool& show_main_form)> OnStartup;

 private:
  Application& app_;
  std::string name_;
  std::vector<Bitmap> images_;
  int image_index_ = 0;
  std::wstring hint_;
  std::unique_ptr<TrayPeer> peer_;
  std::optional<Balloon> waiting_balloon_;  // asked for before Show
  bool started_ = false;                    // OnStartup has been raised
};

// What a platform gives the framework: real windows or none.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual void CreateWindows(Form& form) = 0;   // the form and all its children
  virtual void DestroyWindows(Form& form) = 0;
  virtual std::unique_ptr<TimerPeer> CreateTimer(Timer& timer) = 0;
  virtual std::unique_ptr<TrayPeer> CreateTray(TrayIcon& tray, Form& owner) = 0;
  // Runs the message loop until PostQuit's message is taken.
  virtual void RunLoop() = 0;
  virtual void PostQuit() = 0;
  // Dispatches every message waiting in the main thread's queue, then returns.
  virtual void ProcessMessages() = 0;
  // The same, but the workers' calls and posted tasks are left for the loop
  // to run, or for a modal loop that a dispatched message enters: a worker's
  // task that dispatches first never runs itself from within.
  virtual void DispatchWaiting() = 0;
  // Whether any message waits in the main thread's queue now.
  virtual bool MessagesWaiting() = 0;
  // Queues `message` to run on the main thread from the message loop (or the
  // next ProcessMessages) after what is already waiting. Any thread may call it.
  virtual void Post(std::function<void()> message) = 0;
  // Called from a worker thread: runs `task` on the main thread and returns when
  // it has. The task's own errors are handled on the main thread.
  virtual void RunOnMainThread(const std::function<void()>& task) = 0;
  // Any thread: queues `task` to run on the main thread in turn with the
  // workers' calls, and returns at once. The message loop and the system's
  // modal loops run it; DispatchWaiting leaves it. The result names it for
  // WithdrawPosted (0: not queued, after CancelMainThreadCalls, which also
  // drops what waits).
  virtual std::uint64_t PostFromWorker(std::function<void()> task) = 0;
  // Takes a posted task back; false when the main thread has taken it.
  virtual bool WithdrawPosted(std::uint64_t id) = 0;
  // Wakes a worker blocked in RunOnMainThread without running its task (end of
  // the program) and drops the posted tasks that wait; later calls return at
  // once.
  virtual void CancelMainThreadCalls() = 0;
  // The standard error box: stop icon, caption, text.
  virtual void ShowError(const std::wstring& caption, const std::wstring& text) = 0;
};

class Application {
 public:
  explicit Application(Backend& backend) : backend_(backend) {}
  Backend& backend() const { return backend_; }

  // Caption of the error box.
  const std::wstring& title() const { return title_; }
  void SetTitle(std::wstring title) { title_ = std::move(title); }

  // The first form created is the main form: closing it ends the application.
  Form* main_form() const { return main_form_; }
  void RegisterForm(Form& form);
  void UnregisterForm(Form& form);
  // Whether Run shows the main form when the loop starts (a tray icon's
  // start-up event turns this off).
  bool show_main_form() const { return show_main_form_; }
  void SetShowMainForm(bool show) { show_main_form_ = show; }

  // Shows the main form if asked to, runs the message loop until the end is
  // requested, then destroys the forms that are still created.
  void Run();
  // Requests the end: a quit message that the loop takes.
  void Terminate();
  void ProcessMessages() { backend_.ProcessMessages(); }
  void DispatchWaiting() { backend_.DispatchWaiting(); }
  // Runs `handler` on the main thread from the message loop once what is
  // waiting now has been dispatched; its errors get the standard handling.
  // Any thread may call it.
  void Post(std::function<void()> handler);

  // Worker threads' synchronous hand-over to the main thread. An error raised by
  // `task` is shown in the error box on the main thread and the worker goes on.
  void Synchronize(const std::function<void()>& task);

  // The standard handling of an error raised by an event handler: the error
  // box, with a full stop appended to the message as the user expects.
  // Inside a DeferredErrors scope the box comes later (see there).
  // `closed`, when given, runs once the user has closed the box.
  void HandleException(std::exception_ptr error, std::function<void()> closed = {});
  // The error box with this text, under the same rule.
  void ShowError(const std::wstring& text, std::function<void()> closed = {});
  // While one of these lives, error boxes wait: they are shown from the
  // message loop once the outermost scope has ended, in the order raised. A
  // worker blocked in its hand-over must never wait behind a modal box, which
  // on a touch-only PC no touch could reach while the worker is held.
  class DeferredErrors {
   public:
    explicit DeferredErrors(Application& app);
    ~DeferredErrors();
    DeferredErrors(const DeferredErrors&) = delete;
    DeferredErrors& operator=(const DeferredErrors&) = delete;

   private:
    Application& app_;
  };
  bool deferring_errors() const { return defer_depth_ > 0; }
  // Runs `handler` and handles whatever it throws.
  void Guard(const std::function<void()>& handler);

 private:
  Backend& backend_;
  std::wstring title_;
  Form* main_form_ = nullptr;
  std::vector<Form*> forms_;
  bool show_main_form_ = true;
  // Shows what waited, unless a new scope has begun meanwhile.
  void ShowDeferred();
  int defer_depth_ = 0;
  struct Deferred {
    std::wstring text;
    std::function<void()> closed;
  };
  std::vector<Deferred> deferred_;
};

}  // namespace fw
