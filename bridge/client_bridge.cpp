#include "bridge/client_bridge.h"

#include <cstdio>

#include "link/messages.h"
#include "settings/convert.h"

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

ClientBridge::ClientBridge(Platform& platform, Adapter& adapter, const ClientMessages& messages,
                           const fw::Form& window)
    : Timer3(window.app(), "Timer3"),
      platform_(platform),
      adapter_(adapter),
      messages_(messages),
      window_(window),
      app_(window.app()) {
  Timer3.SetInterval(kReleaseWatchMs);
  Timer3.OnTimer = [this] { Timer3Timer(); };
}

bool ClientBridge::WndProc(const fw::WindowMessage& message) {
  // 0 is what a failed registration gives; it must not swallow WM_NULL.
  if (messages_.WM_AVC_Request == 0 || message.msg != messages_.WM_AVC_Request) return false;
  // An announcement that names no window is refused like a stranger's text:
  // window 0 would also read as "no client" (and as "no release" to the
  // release watch), and a vanished window could never hear the answer.
  if (!NamesAWindow(message.wparam)) return true;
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
  platform_.PostWindowMessage(client_.ClientWnd, messages_.WM_AVC_Answer, window_.handle(), 0);
  return true;
}

bool ClientBridge::NamesAWindow(std::uint64_t window) {
  return bridge::WindowBits(window) != 0 && platform_.WindowExists(window);
}

void ClientBridge::ClientMessage(const fw::CopyData& block) {
  if (!NamesAWindow(block.sender)) return;
  const bridge::ClientCommand command = bridge::ReadClientData(client_, block.sender, block.data, block.size);
  using Kind = bridge::ClientCommand::Kind;
  switch (command.kind) {
    case Kind::kBeep:
      try {
        adapter_.Beep(command.beep_text);
      } catch (const ConvertError&) {
        ReportBadText(std::current_exception());
      }
      break;
    case Kind::kLinkOff:
      // Held until the client takes it back, or until its window has gone: a
      // client that ends without "B0 01" must not keep the adapter from us.
      releasing_client_ = client_.ClientWnd;
      adapter_.SetLinkEnabled(false);
      Timer3.SetEnabled(true);
      break;
    case Kind::kLinkOn:
      releasing_client_ = 0;
      Timer3.SetEnabled(false);
      adapter_.SetLinkEnabled(true);
      break;
    case Kind::kStatus:
      if (adapter_.IsOpen()) adapter_.PlaceRequest(CmdStatus, 0x01);
      break;
    case Kind::kNone: break;
  }
}

void ClientBridge::ReportBadText(std::exception_ptr error) {
  // The standard error box, with its usual text; the client's send returns
  // once it is closed. A flood of bad texts must not pile boxes up on the
  // main thread's stack, so while one is up the rest are dropped.
  if (client_box_) {
    ++dropped_texts_;
    return;
  }
  client_box_ = true;
  std::weak_ptr<bool> alive = alive_;
  app_.HandleException(error, [this, alive] {
    if (alive.expired()) return;
    client_box_ = false;
    if (dropped_texts_ == 0) return;
    platform_.Log("client texts dropped while its error box was up: " + std::to_string(dropped_texts_));
    dropped_texts_ = 0;
  });
}

void ClientBridge::Timer3Timer() {
  if (releasing_client_ == 0) {
    Timer3.SetEnabled(false);
    return;
  }
  if (platform_.WindowExists(releasing_client_)) return;
  platform_.Log("client window " + WindowText(releasing_client_) +
                " released the adapter and has gone; the adapter is taken back");
  releasing_client_ = 0;
  Timer3.SetEnabled(false);
  adapter_.SetLinkEnabled(true);
}

void ClientBridge::SendToClient(std::uint8_t count) {
  // A client that let a text time out is skipped until its window handles a
  // message again: its texts are lost meanwhile, as they are to a window that
  // has gone, and it holds up neither this thread nor the link any further.
  if (client_stalled_) return;
  const std::string text = client_.ClientText.substr(0, 2u * count);
  const SendResult result = platform_.SendCopyData(client_.ClientWnd, window_.handle(), text, kClientSendTimeoutMs);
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

void ClientBridge::ForwardToClient(std::span<const std::uint8_t> body) {
  if (client_.ClientConnected != 1) return;
  client_.ClientText = bridge::ForwardText(body);
  if (client_.ClientText.empty()) return;
  SendToClient(static_cast<std::uint8_t>(client_.ClientText.size() / 2));
}

void ClientBridge::LinkTransition(bool open) {
  // The state follows the link whether or not a client listens; a client is
  // told of every change, however short.
  const std::uint8_t now = open ? 1 : 0;
  if (LinkReported == now) return;
  LinkReported = now;
  if (client_.ClientConnected != 1) return;
  client_.ClientText = open ? bridge::kLinkOpenText : bridge::kLinkClosedText;
  SendToClient(3);
}

}  // namespace zx
