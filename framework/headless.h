// The headless backend: no windows at all, only a handle number for each
// created form. Tests create forms, click controls, fire timers and run the
// worker hand-over by hand; the error box and the quit request are recorded
// instead of shown.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "framework/forms.h"
#include "framework/hand_over.h"

namespace fw {

class HeadlessBackend : public Backend {
 public:
  struct ShownError {
    std::wstring caption;
    std::wstring text;
  };

  void CreateWindows(Form& form) override;
  void DestroyWindows(Form& form) override;
  std::unique_ptr<TimerPeer> CreateTimer(Timer& timer) override;
  std::unique_ptr<TrayPeer> CreateTray(TrayIcon& tray, Form& owner) override;
  // Runs queued work until a quit has been posted.
  void RunLoop() override;
  void PostQuit() override;
  // Runs the hand-over tasks and posted messages queued so far.
  void ProcessMessages() override;
  void RunOnMainThread(const std::function<void()>& task) override;
  std::uint64_t PostFromWorker(std::function<void()> task) override;
  bool WithdrawPosted(std::uint64_t id) override;
  // The posted messages queued so far; the hand-over tasks wait.
  void DispatchWaiting() override;
  bool MessagesWaiting() override { return AnyPosted(); }
  void CancelMainThreadCalls() override;
  void ShowError(const std::wstring& caption, const std::wstring& text) override;

  // A message "waiting in the queue": runs at the next ProcessMessages.
  void Post(std::function<void()> message) override;
  // Blocks until a worker's hand-over task (called or posted) is waiting, then runs it; false when
  // none arrived within `timeout_ms`.
  bool RunOneHandOver(int timeout_ms);

  // What a created form's canvas was asked to draw, in order.
  struct DrawCall {
    enum class Op { kMoveTo, kLineTo, kRectangle, kEllipse, kText } op;
    int a = 0, b = 0, c = 0, d = 0;  // x, y, or left, top, right, bottom
    Pen pen;
    Brush brush;
    std::wstring text;  // kText: the text, in the box a to d
    bool operator==(const DrawCall&) const = default;
  };
  const std::vector<DrawCall>& Drawn(const Form& form) { return drawn_[&form]; }
  void ClearDrawn(const Form& form) { drawn_[&form].clear(); }

  // The balloons the tray icons showed, oldest first.
  const std::vector<Balloon>& balloons() const { return balloons_; }
  // How many times a tray icon was put into the notification area.
  int trays_shown() const { return trays_shown_; }

  int quit_requests() const { return quit_requests_; }
  const std::vector<ShownError>& errors() const { return errors_; }
  void ClearErrors() { errors_.clear(); }

 private:
  int quit_requests_ = 0;
  std::uint64_t next_handle_ = 0x10000;
  std::vector<ShownError> errors_;
  std::vector<Balloon> balloons_;
  int trays_shown_ = 0;
  std::mutex posted_mutex_;  // Post may come from any thread
  std::deque<std::function<void()>> posted_;
  bool AnyPosted();
  HandOverQueue hand_overs_;
  std::map<const Form*, std::vector<DrawCall>> drawn_;
};

}  // namespace fw
