// The adapter vendor's D2XX driver interface, as far as the link uses it.
//
// Declared here from the vendor's published interface: every function returns a
// 32-bit unsigned status (0 = OK) and takes an opaque pointer handle. The list
// lists below are the one place that names the functions; the Win32 loader, the link,
// the driver double and the test fakes all expand it. It depends on nothing, so
// any layer may take it.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define ZX_WINAPI __stdcall
#else
#define ZX_WINAPI
#endif

namespace zx::d2xx {

using Status = std::uint32_t;
using Handle = void*;

constexpr Status kOk = 0;
constexpr std::uint32_t kOpenByDescription = 2;          // FT_OPEN_BY_DESCRIPTION
constexpr std::uint32_t kListNumberOnly = 0x80000000u;    // FT_LIST_NUMBER_ONLY
constexpr std::uint8_t kBits8 = 8;
constexpr std::uint8_t kStopBits1 = 0;
constexpr std::uint8_t kParityNone = 0;
constexpr std::uint16_t kFlowNone = 0;
constexpr std::uint32_t kEventRxChar = 1;                 // FT_EVENT_RXCHAR

// V(name, return, parameter list)
#define ZX_D2XX_API_LIST(V)                                                                        \
  V(FT_ListDevices, (void* arg1, void* arg2, std::uint32_t flags))                                 \
  V(FT_OpenEx, (void* arg1, std::uint32_t flags, ::zx::d2xx::Handle* handle))                      \
  V(FT_SetBaudRate, (::zx::d2xx::Handle h, std::uint32_t baud))                                    \
  V(FT_SetDataCharacteristics,                                                                     \
    (::zx::d2xx::Handle h, std::uint8_t wordLength, std::uint8_t stopBits, std::uint8_t parity))   \
  V(FT_SetFlowControl,                                                                             \
    (::zx::d2xx::Handle h, std::uint16_t flowControl, std::uint8_t xon, std::uint8_t xoff))        \
  V(FT_ResetDevice, (::zx::d2xx::Handle h))                                                        \
  V(FT_SetTimeouts, (::zx::d2xx::Handle h, std::uint32_t readTimeout, std::uint32_t writeTimeout)) \
  V(FT_GetQueueStatus, (::zx::d2xx::Handle h, std::uint32_t* rxBytes))                             \
  V(FT_Read, (::zx::d2xx::Handle h, void* buffer, std::uint32_t toRead, std::uint32_t* read))      \
  V(FT_Write, (::zx::d2xx::Handle h, void* buffer, std::uint32_t toWrite, std::uint32_t* written)) \
  V(FT_Close, (::zx::d2xx::Handle h))

// Settings of the USB chip and the driver's receive signal. Older drivers may
// lack them; the link then works as it does without them, only slower to hear
// a frame and busier while the line is idle. `param` of FT_SetEventNotification
// is the event object the driver sets when bytes arrive.
#define ZX_D2XX_OPTIONAL_LIST(V)                                                         \
  V(FT_SetChars, (::zx::d2xx::Handle h, std::uint8_t eventChar, std::uint8_t eventEnabled, \
                  std::uint8_t errorChar, std::uint8_t errorEnabled))                      \
  V(FT_SetLatencyTimer, (::zx::d2xx::Handle h, std::uint8_t timerMs))                      \
  V(FT_SetEventNotification, (::zx::d2xx::Handle h, std::uint32_t mask, void* param))

// Both lists: what the loader looks up and what a table can hold.
#define ZX_D2XX_ALL_LIST(V) ZX_D2XX_API_LIST(V) ZX_D2XX_OPTIONAL_LIST(V)

#define ZX_D2XX_TYPEDEF(name, params) using name##_fn = Status(ZX_WINAPI*) params;
ZX_D2XX_ALL_LIST(ZX_D2XX_TYPEDEF)
#undef ZX_D2XX_TYPEDEF

// The driver's functions, as the link receives them. A table with a null entry
// of the required list counts as "no driver": the link then behaves as if no
// device were attached. The optional entries may be null.
struct Functions {
#define ZX_D2XX_FIELD(name, params) name##_fn name = nullptr;
  ZX_D2XX_ALL_LIST(ZX_D2XX_FIELD)
#undef ZX_D2XX_FIELD

  bool complete() const {
    bool all = true;
#define ZX_D2XX_CHECK(name, params) all = all && name != nullptr;
    ZX_D2XX_API_LIST(ZX_D2XX_CHECK)
#undef ZX_D2XX_CHECK
    return all;
  }
};

// A table of the static members of `Api` that bear the functions' names (the
// test doubles); without the optional ones when `optional` is false.
template <typename Api>
Functions FunctionsOf(bool optional) {
  Functions t;
#define ZX_D2XX_FROM(name, params) t.name = &Api::name;
  ZX_D2XX_API_LIST(ZX_D2XX_FROM)
  if (optional) {
    ZX_D2XX_OPTIONAL_LIST(ZX_D2XX_FROM)
  }
#undef ZX_D2XX_FROM
  return t;
}

}  // namespace zx::d2xx
