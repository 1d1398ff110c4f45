#include "bridge/client_text.h"

#include <array>
#include <cstring>

#include "link/messages.h"

namespace zx::bridge {

namespace {

// How many data bytes each forwarded type carries to the client. Touch
// reports and the mode character of the version report stay with us.
struct ForwardRow {
  std::uint8_t type;
  std::uint8_t data_bytes;
};
constexpr std::array<ForwardRow, 7> kForwardTable{{
    {MsgButton, 2},  // group, code
    {0xA3, 1},       // the bus reports that are only passed on
    {0xA4, 1},
    {0xA8, 1},
    {0xA9, 6},
    {0xAA, 6},
    {MsgVersion, 2},  // major, minor
}};

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(std::string& out, std::uint8_t byte) {
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

}  // namespace

std::string HexText(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) AppendHex(out, b);
  return out;
}

std::string ForwardText(std::span<const std::uint8_t> body) {
  if (body.empty()) return {};
  for (const ForwardRow& row : kForwardTable) {
    if (row.type != body[0]) continue;
    std::string text;
    AppendHex(text, static_cast<std::uint8_t>(row.data_bytes + 2));
    for (std::size_t i = 0; i <= row.data_bytes; ++i) AppendHex(text, i < body.size() ? body[i] : 0);
    return text;
  }
  return {};
}

std::string BlockText(const std::uint8_t* data, std::size_t size) {
  if (!data || size == 0) return {};
  const void* zero = std::memchr(data, 0, size);
  const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data) : size;
  return std::string(reinterpret_cast<const char*>(data), length);
}

ClientCommand ParseCommand(std::string_view text) {
  const std::string_view command = text.size() > 2 ? text.substr(2, 2) : std::string_view{};
  const std::string_view argument = text.size() > 4 ? text.substr(4, 2) : std::string_view{};
  ClientCommand result;
  // Three separate tests of the same two characters; at most one can match.
  if (command == "F0") {
    result.kind = ClientCommand::Kind::kBeep;
    std::string beep(1, '$');
    beep.append(argument.data(), argument.size());
    result.beep_text = std::move(beep);
  }
  if (command == "B0") {
    if (argument == "00") result.kind = ClientCommand::Kind::kLinkOff;
    if (argument == "01") result.kind = ClientCommand::Kind::kLinkOn;
  }
  if (command == "B1") result.kind = ClientCommand::Kind::kStatus;
  return result;
}

void Announce(ClientState& state, std::uint64_t client) {
  state.ClientWnd = WindowBits(client);
  state.ClientConnected = 1;
}

ClientCommand ReadClientData(ClientState& state, std::uint64_t sender, const std::uint8_t* data,
                             std::size_t size) {
  if (state.ClientConnected == 0 || WindowBits(sender) != state.ClientWnd) return {};
  state.ClientRequest = BlockText(data, size);
  return ParseCommand(state.ClientRequest);
}

}  // namespace zx::bridge
