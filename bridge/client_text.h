// The client program's texts: what the main window sends to the one registered
// client and what it makes of the texts that client sends back. Pure functions
// and a plain state record; the window messages are the bridge's
// (bridge/client_bridge.h).
//
// A client text spells bytes in hexadecimal, two characters each: the byte
// count N (itself included), the type, then N - 2 data bytes. Outgoing texts
// are upper case with leading zeros; of an incoming text only characters 3 to 6
// are looked at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zx::bridge {

// Registered at start, in this order, before any window exists.
constexpr char kRequestMessageName[] = "WM_AVC_Request";  // client -> us; wParam: its window
constexpr char kAnswerMessageName[] = "WM_AVC_Answer";    // us -> client, posted; wParam: our window

// The link notices: the adapter has been opened, or closed.
constexpr char kLinkOpenText[] = "03A501";
constexpr char kLinkClosedText[] = "03A500";

// Upper-case hexadecimal, two digits per byte.
std::string HexText(std::span<const std::uint8_t> bytes);

// The text that forwards the adapter report in `body` (a frame body, type
// first) to the client; empty for a type that is never forwarded. Positions
// the body does not hold read as 0, as in the zeroed receive buffer, so a text
// always has its full length.
std::string ForwardText(std::span<const std::uint8_t> body);

// The text of a data block received from the client: its bytes up to the
// first zero byte, or all `size` of them when none is zero. Reads nothing
// beyond `size` bytes; a null block is empty.
std::string BlockText(const std::uint8_t* data, std::size_t size);

// What a client text asks for.
struct ClientCommand {
  enum class Kind {
    kNone,     // no command, or one this program does not know
    kBeep,     // "F0": Beep(beep_text)
    kLinkOff,  // "B0" "00": release the adapter
    kLinkOn,   // "B0" "01": the adapter may be opened again
    kStatus,   // "B1": ask the adapter's status (only while it is open)
  };
  Kind kind = Kind::kNone;
  // For kBeep: "$" and characters 5-6 as received (fewer for a short text),
  // in Beep's integer syntax; it may well not be a number.
  std::string beep_text;
  bool operator==(const ClientCommand&) const = default;
};

// Characters 3-4 against "F0", "B0" and "B1", exact and case-sensitive;
// characters after the sixth are not examined.
ClientCommand ParseCommand(std::string_view text);

// The bridge's state, one per program; every field starts at zero.
struct ClientState {
  std::uint32_t ClientWnd = 0;        // the registered client's window, low 32 bits
  std::uint8_t ClientConnected = 0;   // 1 once any client has announced itself; never cleared
  std::string ClientText;             // the text being sent to the client
  std::string ClientRequest;          // the last text accepted from the client
};

// Window handles are compared on their low 32 bits: those are the significant
// ones, and a 32-bit client's handle reaches a 64-bit program widened.
constexpr std::uint32_t WindowBits(std::uint64_t handle) { return static_cast<std::uint32_t>(handle); }

// An announcement from `client`: it becomes the registered client.
void Announce(ClientState& state, std::uint64_t client);

// A data block sent with wParam `sender`: ignored (kNone, state untouched)
// before any announcement or from another window than the registered client;
// otherwise its text becomes ClientRequest and its command is returned.
// Safe for any `size` and any bytes.
ClientCommand ReadClientData(ClientState& state, std::uint64_t sender, const std::uint8_t* data,
                             std::size_t size);

}  // namespace zx::bridge
