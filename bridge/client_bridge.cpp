// TForm1's client bridge role: the handshake with the one client program, the
// texts it sends us, the texts we send it, and the link notices.
//
// Everything runs on the main thread: the handshake and ClientMessage in the
// window's message handling, Timer3Timer as a window timer, ForwardToClient
// inside ThreadMessage (the link thread waits there meanwhile, so a send's
// time is also the link's).
#include <cstdio>

#include "link/messages.h"
#include "shell/main_form.h"

namespace zx {

namespace {

std::string WindowText(std::uint64_t window) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(window));
  return text;
}

}  // namespace

ClientMessages RegisterClientMessages(Platform& platform) {
  ClientMessages messages;
  messages.WM_AVC_Request = platform.RegisterMessage(bridge::kRequestMessageName);
  messages.WM_AVC_Answer = platform.RegisterMessage(bridge::kAnswerMessageName);
  return messages;
}

bool TForm1::WndProc(const fw::WindowMessage& message) {
  // 0 is what a failed registration gives; it must not swallow WM_NULL.
  if (messages_.WM_AVC_Request == 0 || message.msg != messages_.WM_AVC_Request) return false;
  // Every announcement is answered, a repeated one too; the latest wins and
  // the earlier client is not told. The support log hears of a new window only,
  // so a client that announces itself over and over does not fill it.
  const bool connected = client_.ClientConnected == 1;
  const std::uint32_t before = client_.ClientWnd;
  bridge::Announce(client_, message.wparam);
  if (!connected || client_.ClientWnd != before)
    platform_.Log("client program announced, window " + WindowText(client_.ClientWnd) +
                  (connected ? " (replaces " + WindowText(before) + ")" : ""));
  client_stalled_ = false;
  ++stall_count_;
  platform_.PostWindowMessage(client_.ClientWnd, messages_.WM_AVC_Answer, handle(), 0);
  return true;
}

void TForm1::ClientMessage(const fw::CopyData& block) {
  if (!link_) return;  // not started yet: nothing to act on
  const bridge::ClientCommand command = bridge::ReadClientData(client_, block.sender, block.data, block.size);
  using Kind = bridge::ClientCommand::Kind;
  switch (command.kind) {
    case Kind::kBeep:
      // A text that is not a number raises the conversion error to the
      // window's standard handling (the error box); the client's send returns
      // once the box is closed.
      Beep(command.beep_text);
      break;
    case Kind::kLinkOff: link_->LinkEnabled.store(0); break;
    case Kind::kLinkOn: link_->LinkEnabled.store(1); break;
    case Kind::kStatus:
      if (link_->DeviceOpen.load() != 0) PlaceRequest(CmdStatus, 0x01);
      break;
    case Kind::kNone: break;
  }
}

void TForm1::SendToClient(std::uint8_t count) {
  // A client that let a text time out is skipped until its window handles a
  // message again: its texts are lost meanwhile, as they are to a window that
  // has gone, and it holds up neither this thread nor the link any further.
  if (client_stalled_) return;
  const std::string text = client_.ClientText.substr(0, 2u * count);
  const SendResult result = platform_.SendCopyData(client_.ClientWnd, handle(), text, kClientSendTimeoutMs);
  if (result != SendResult::kTimedOut) return;  // a vanished window fails at once
  client_stalled_ = true;
  platform_.Log("client window " + WindowText(client_.ClientWnd) + " did not take a text within " +
                std::to_string(kClientSendTimeoutMs) + " ms; its texts are dropped until it answers again");
  const std::uint64_t stall = ++stall_count_;
  std::weak_ptr<bool> alive = alive_;
  const bool asked = platform_.NotifyWhenResponsive(client_.ClientWnd, [this, alive, stall] {
    if (alive.expired() || stall != stall_count_) return;
    client_stalled_ = false;
  });
  // Nobody to wait for: later sends fail or time out on their own.
  if (!asked) client_stalled_ = false;
}

void TForm1::ForwardToClient() {
  if (client_.ClientConnected != 1) return;
  client_.ClientText = bridge::ForwardText(Link().RxBuf);
  if (client_.ClientText.empty()) return;
  SendToClient(static_cast<std::uint8_t>(client_.ClientText.size() / 2));
}

void TForm1::Timer3Timer() {
  if (!link_) return;
  bridge::SampleLink(
      LinkReported, [this] { return link_->DeviceOpen.load() != 0; },
      [this](const char* notice) {
        if (client_.ClientConnected != 1) return;
        client_.ClientText = notice;
        SendToClient(3);
      });
}

}  // namespace zx
