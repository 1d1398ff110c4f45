// What the real-window tests share: a backend whose error box is recorded, a
// control's window, and a bounded pump of the message queue.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "framework/win32/win32_peers.h"

namespace fw::win32 {

// The error box is recorded instead of shown, so nothing waits for a click.
class TestBackend : public Win32Backend {
 public:
  void ShowError(const std::wstring& caption, const std::wstring& text) override {
    errors.push_back(caption + L"|" + text);
  }
  std::vector<std::wstring> errors;
};

inline HWND Hwnd(const Control& control) { return dynamic_cast<WindowPeer*>(control.peer())->hwnd(); }

// Runs the queue until `done` holds; a bound on the rounds keeps a fault from hanging the run.
template <typename Pred>
bool PumpUntil(Backend& backend, Pred done) {
  for (int i = 0; i < 2000 && !done(); ++i) {
    backend.ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return done();
}

}  // namespace fw::win32
