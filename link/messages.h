// What the adapter and the program say to each other inside a frame: byte 0 of
// the body names the message, the bytes after it are its arguments.
#pragma once

#include <cstdint>

namespace zx {

// Reports from the adapter.
constexpr std::uint8_t MsgTouch = 0xA0;
constexpr std::uint8_t MsgButton = 0xA1;
constexpr std::uint8_t MsgVersion = 0xAF;

// Requests to the adapter, two bytes each: the code and its argument.
constexpr std::uint8_t CmdBeep = 0xF0;
constexpr std::uint8_t CmdStatus = 0xF5;
constexpr std::uint8_t CmdMode = 0xFA;

}  // namespace zx
