#include "framework/forms.h"

#include <algorithm>
#include <stdexcept>

#include "framework/text.h"

namespace fw {

Rect CenteredIn(const Rect& area, int width, int height) {
  const auto start = [](int from, int room, int size) { return size >= room ? from : from + (room - size) / 2; };
  return {start(area.left, area.width, width), start(area.top, area.height, height), width, height};
}

Form::Form(Application& app, std::string name, std::wstring window_class)
    : Control(Kind::kForm, nullptr, std::move(name)), app_(app), window_class_(std::move(window_class)) {
  SetVisible(false);
  app_.RegisterForm(*this);
}

Form::~Form() {
  if (created_) app_.backend().DestroyWindows(*this);
  app_.UnregisterForm(*this);
}

void Form::SetClientSize(int width, int height) {
  client_width_ = width;
  client_height_ = height;
  Notify(Prop::kBounds);
}

void Form::SetFont(std::wstring name, int height_px) {
  if (name == font_name_ && height_px == font_height_) return;
  font_name_ = std::move(name);
  font_height_ = height_px;
  Notify(Prop::kFont);
}

void Form::Create() {
  if (created_) return;
  app_.backend().CreateWindows(*this);
  created_ = true;
  if (OnCreate) OnCreate();
}

void Form::Show() {
  // OnShow first: bounds set by the handler are in place when the window
  // first appears.
  if (OnShow) OnShow();
  minimized_ = false;
  ApplyVisible(true);
  BringToFront();
}

void Form::Paint() {
  if (OnPaint) OnPaint();
}

void Form::Hide() { ApplyVisible(false); }

void Form::BringToFront() { Notify(Prop::kZOrder); }

void Form::Close() {
  if (OnClose) OnClose();
  Hide();
  if (app_.main_form() == this) app_.Terminate();
}

void Form::Destroy() {
  if (!created_) return;
  if (OnDestroy) OnDestroy();
  app_.backend().DestroyWindows(*this);
  created_ = false;
}

void Form::KeyDown(std::uint16_t& key, ShiftState shift) {
  if (key_preview_ && OnKeyDown) OnKeyDown(key, shift);
}

bool Form::Message(const WindowMessage& message) { return OnMessage && OnMessage(message); }

void Form::ReceiveCopyData(const CopyData& block) {
  if (OnCopyData) OnCopyData(block);
}

void Form::ReceivePower(PowerEvent event) {
  if (event != PowerEvent::kSessionEnding) {
    const PowerState state = event == PowerEvent::kSuspend ? PowerState::kSuspended : PowerState::kAwake;
    if (state == power_state_) return;
    power_state_ = state;
  }
  if (OnPower) OnPower(event);
}

Timer::Timer(Application& app, std::string name) : app_(app), name_(std::move(name)) {
  peer_ = app_.backend().CreateTimer(*this);
}

Timer::~Timer() = default;

void Timer::SetInterval(std::uint32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  if (peer_) peer_->Changed();
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (peer_) peer_->Changed();
}

void Timer::Fire() {
  if (enabled_ && interval_ != 0 && OnTimer) OnTimer();
}

TrayIcon::TrayIcon(Application& app, std::string name) : app_(app), name_(std::move(name)) {}

TrayIcon::~TrayIcon() = default;

void TrayIcon::SetImageIndex(int index) {
  if (index == image_index_) return;
  image_index_ = index;
  if (peer_) peer_->Changed();
}

void TrayIcon::SetHint(std::wstring hint) {
  hint_ = std::move(hint);
  if (peer_) peer_->Changed();
}

void TrayIcon::Startup() {
  if (started_) return;
  started_ = true;
  if (!OnStartup) return;
  bool show = app_.show_main_form();
  OnStartup(show);
  app_.SetShowMainForm(show);
}

void TrayIcon::Show(Form& owner) {
  if (peer_) return;
  Startup();
  peer_ = app_.backend().CreateTray(*this, owner);
  if (waiting_balloon_) {
    const Balloon balloon = std::move(*waiting_balloon_);
    waiting_balloon_.reset();
    peer_->ShowBalloon(balloon);
  }
}

void TrayIcon::Hide() { peer_.reset(); }

void TrayIcon::ShowBalloon(std::wstring title, std::wstring text, BalloonIcon icon) {
  Balloon balloon{std::move(title), std::move(text), icon};
  if (peer_) {
    peer_->ShowBalloon(balloon);
  } else {
    waiting_balloon_ = std::move(balloon);
  }
}

void TrayIcon::Pick(const std::string& item_name) {
  for (MenuItem* item : menu) {
    if (item->name == item_name && item->OnClick) item->OnClick();
  }
}

void Application::RegisterForm(Form& form) {
  if (!main_form_) main_form_ = &form;
  forms_.push_back(&form);
}

void Application::UnregisterForm(Form& form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), &form), forms_.end());
  if (main_form_ == &form) main_form_ = nullptr;
}

void Application::Run() {
  if (show_main_form_ && main_form_) main_form_->Show();
  backend_.RunLoop();
  // Later forms first, the main form last, as they were created.
  std::vector<Form*> forms(forms_.rbegin(), forms_.rend());
  for (Form* form : forms) Guard([form] { form->Destroy(); });
}

void Application::Terminate() { backend_.PostQuit(); }

void Application::Post(std::function<void()> handler) {
  backend_.Post([this, handler = std::move(handler)] { Guard(handler); });
}

void Application::Synchronize(const std::function<void()>& task) {
  backend_.RunOnMainThread([this, &task] { Guard(task); });
}

void Application::HandleException(std::exception_ptr error, std::function<void()> closed) {
  std::wstring text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = Widen(e.what());
  } catch (...) {
    text = L"Unknown error";
  }
  if (!text.empty() && text.back() > L'.') text += L'.';
  ShowError(text, std::move(closed));
}

void Application::ShowError(const std::wstring& text, std::function<void()> closed) {
  if (defer_depth_ > 0) {
    deferred_.push_back({text, std::move(closed)});
    return;
  }
  backend_.ShowError(title_, text);
  if (closed) closed();
}

Application::DeferredErrors::DeferredErrors(Application& app) : app_(app) { ++app_.defer_depth_; }

Application::DeferredErrors::~DeferredErrors() {
  if (--app_.defer_depth_ == 0 && !app_.deferred_.empty()) {
    Application* app = &app_;
    app_.backend_.Post([app] { app->ShowDeferred(); });
  }
}

void Application::ShowDeferred() {
  // Taken inside a later scope (a hand-over's own ProcessMessages): that
  // scope's end posts this again.
  if (defer_depth_ > 0) return;
  std::vector<Deferred> boxes = std::move(deferred_);
  deferred_.clear();
  for (const Deferred& box : boxes) {
    backend_.ShowError(title_, box.text);
    if (box.closed) box.closed();
  }
}

void Application::Guard(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    HandleException(std::current_exception());
  }
}

}  // namespace fw
