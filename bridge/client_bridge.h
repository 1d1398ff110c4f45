// The client bridge: the handshake with the one client program, the texts it
// sends us, the texts we send it, and the link notices.
//
// Everything runs on the main thread: the handshake and ClientMessage in the
// main window's message handling, ForwardToClient inside the dispatch of a
// frame (the link thread waits there meanwhile, so a send's time is also the
// link's), LinkTransition when the link's posted open or close arrives.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "bridge/client_text.h"
#include "core/program.h"
#include "framework/forms.h"
#include "platform/platform.h"

namespace zx {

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

class ClientBridge {
 public:
  // `window` is the main window: the one the client talks to.
  ClientBridge(Platform& platform, Adapter& adapter, const ClientMessages& messages, const fw::Form& window);

  // Sees every message of the main window first; takes the client's announcement.
  bool WndProc(const fw::WindowMessage& message);
  // WM_COPYDATA: a text from the client.
  void ClientMessage(const fw::CopyData& block);
  // Sends the first 2 x count characters of ClientText to the client.
  void SendToClient(std::uint8_t count);
  // The client's copy of the report in `body` (a frame body, type first), if a
  // client is registered and the type is one it is told of.
  void ForwardToClient(std::span<const std::uint8_t> body);
  // The link has opened (true) or closed: the notice for the client.
  void LinkTransition(bool open);
  // While a client has released the adapter: whether its window still
  // exists. Once it has gone, the adapter is taken back.
  void Timer3Timer();
  // How often a release is looked at.
  static constexpr std::uint32_t kReleaseWatchMs = 500;

  fw::Timer Timer3;

  const bridge::ClientState& client() const { return client_; }
  const ClientMessages& client_messages() const { return messages_; }
  // Whether the adapter was open at the last transition told.
  std::uint8_t LinkReported = 0;

 private:
  Platform& platform_;
  Adapter& adapter_;
  ClientMessages messages_;
  const fw::Form& window_;
  bridge::ClientState client_;
  // Set when a text to the client timed out; cleared once its window handles
  // a message again, or by the next announcement. Texts meanwhile are lost.
  bool client_stalled_ = false;
  std::uint64_t stall_count_ = 0;  // tells a stale "responsive again" apart
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The window whose "B0 00" holds the adapter released; 0: none.
  std::uint32_t releasing_client_ = 0;
  // An error box for a client's text is up (or waiting to come up); texts
  // that would raise another one meanwhile are dropped and counted.
  bool client_box_ = false;
  std::uint64_t dropped_texts_ = 0;
  // Whether a handle a client gave us is a window that exists now.
  bool NamesAWindow(std::uint64_t window);
  // A text that is no number: its box, one at a time.
  void ReportBadText(std::exception_ptr error);
  fw::Application& app_;
};

}  // namespace zx
