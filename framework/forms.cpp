#include "framework/forms.h"

#include <algorithm>
#include <stdexcept>

namespace fw {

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
  minimized_ = false;
  ApplyVisible(true);
  BringToFront();
  if (OnShow) OnShow();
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

void TrayIcon::Show(Form& owner) {
  if (peer_) return;
  if (OnStartup) {
    bool show = app_.show_main_form();
    OnStartup(show);
    app_.SetShowMainForm(show);
  }
  peer_ = app_.backend().CreateTray(*this, owner);
}

void TrayIcon::Hide() { peer_.reset(); }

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

void Application::Synchronize(const std::function<void()>& task) {
  backend_.RunOnMainThread([this, &task] { Guard(task); });
}

void Application::HandleException(std::exception_ptr error) {
  std::wstring text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = Widen(e.what());
  } catch (...) {
    text = L"Unknown error";
  }
  if (!text.empty() && text.back() > L'.') text += L'.';
  backend_.ShowError(title_, text);
}

void Application::Guard(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    HandleException(std::current_exception());
  }
}

std::wstring Widen(const std::string& s) {
  std::wstring out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c >> 5) == 0x6) { cp = c & 0x1F; extra = 1; }
    else if ((c >> 4) == 0xE) { cp = c & 0x0F; extra = 2; }
    else if ((c >> 3) == 0x1E) { cp = c & 0x07; extra = 3; }
    else { out += L'\xFFFD'; ++i; continue; }
    if (i + static_cast<size_t>(extra) >= s.size()) {  // sequence cut short
      out += L'\xFFFD';
      break;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cc >> 6) != 0x2) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) { out += L'\xFFFD'; ++i; continue; }
    i += static_cast<size_t>(extra) + 1;
    if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (cp >> 10));
      out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<wchar_t>(cp);
    }
  }
  return out;
}

std::string Narrow(const std::wstring& w) {
  std::string out;
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t cp = static_cast<char32_t>(w[i]);
    if (sizeof(wchar_t) == 2 && cp >= 0xD800 && cp < 0xDC00 && i + 1 < w.size()) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(w[++i]) - 0xDC00);
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace fw
