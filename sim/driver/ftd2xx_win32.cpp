// FTD2XX.dll double: the exported driver functions and the Winsock connection
// to the simulator. Test and demo use only; never shipped.
//
// Nothing starts in DllMain (loader lock): the first exported call starts one
// background thread that connects to 127.0.0.1:ZX_SIM_PORT, retries every
// 200 ms while nobody listens, and reads the simulator's messages into the core.
// The exported calls therefore never wait for a connection.
//
// Built twice: with the chip's settings and the receive signal, as current
// drivers are, and with ZX_DOUBLE_PLAIN without them, as an older driver.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <type_traits>

#include "sim/driver/driver_core.h"
#include "sim/simulator.h"

namespace {

using zx::d2xx::Handle;
using zx::d2xx::Status;

constexpr DWORD kConnectTimeoutMs = 100;
constexpr DWORD kRetryMs = 200;

std::uint64_t NowUs() {
  static const LONGLONG freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<std::uint64_t>(c.QuadPart / freq * 1000000 + c.QuadPart % freq * 1000000 / freq);
}

class Connection {
 public:
  bool Send(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(send_mu_);
    if (sock_ == INVALID_SOCKET) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const int n = ::send(sock_, reinterpret_cast<const char*>(bytes.data() + done),
                           static_cast<int>(bytes.size() - done), 0);
      if (n <= 0) return false;  // the reader sees the broken socket and resets
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Runs for the life of the process.
  void Run(zx::sim::DriverCore& core) {
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return;
    const std::uint16_t port = zx::sim::PortFromEnvironment();
    for (;;) {
      SOCKET s = ConnectOnce(port);
      if (s == INVALID_SOCKET) {
        Sleep(kRetryMs);
        continue;
      }
      {
        std::lock_guard lock(send_mu_);
        sock_ = s;
      }
      core.OnConnected();
      zx::sim::wire::Reader reader;
      char buf[4096];
      for (;;) {
        const int n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        reader.Feed(reinterpret_cast<const std::uint8_t*>(buf), static_cast<std::size_t>(n));
        while (auto m = reader.Next()) core.OnMessage(*m);
        if (reader.broken()) break;
      }
      {
        std::lock_guard lock(send_mu_);
        sock_ = INVALID_SOCKET;
      }
      closesocket(s);
      core.OnDisconnected();
      Sleep(kRetryMs);
    }
  }

 private:
  static SOCKET ConnectOnce(std::uint16_t port) {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return s;
    u_long nonblocking = 1;
    ioctlsocket(s, FIONBIO, &nonblocking);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (!ok && WSAGetLastError() == WSAEWOULDBLOCK) {
      fd_set writable, failed;
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      FD_SET(s, &writable);
      FD_SET(s, &failed);
      timeval tv{0, static_cast<long>(kConnectTimeoutMs * 1000)};
      if (::select(0, nullptr, &writable, &failed, &tv) == 1 && FD_ISSET(s, &writable)) {
        int err = 0;
        int len = sizeof err;
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
        ok = err == 0;
      }
    }
    if (!ok) {
      closesocket(s);
      return INVALID_SOCKET;
    }
    nonblocking = 0;
    ioctlsocket(s, FIONBIO, &nonblocking);
    BOOL nodelay = TRUE;  // frames are a few bytes; latency matters, not throughput
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&nodelay), sizeof nodelay);
    return s;
  }

  std::mutex send_mu_;
  SOCKET sock_ = INVALID_SOCKET;
};

zx::sim::DriverCore& Core() {
  // Never destroyed: the connection thread may still run while the process exits.
  static Connection* connection = new Connection;
  static zx::sim::DriverCore* core = new zx::sim::DriverCore(
      [](const std::vector<std::uint8_t>& bytes) { return connection->Send(bytes); }, NowUs,
      [](void* event) { SetEvent(static_cast<HANDLE>(event)); });
  static std::once_flag started;
  std::call_once(started, [] {
    // Pin the DLL: a FreeLibrary by the program must not unmap the code the
    // connection thread is running.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&Core), &self);
    std::thread([] { connection->Run(*core); }).detach();
  });
  return *core;
}

}  // namespace

extern "C" {

Status ZX_WINAPI FT_ListDevices(void* arg1, void* arg2, std::uint32_t flags) {
  return Core().ListDevices(arg1, arg2, flags);
}
Status ZX_WINAPI FT_OpenEx(void* arg1, std::uint32_t flags, Handle* handle) {
  return Core().OpenEx(arg1, flags, handle);
}
Status ZX_WINAPI FT_SetBaudRate(Handle h, std::uint32_t baud) { return Core().SetBaudRate(h, baud); }
Status ZX_WINAPI FT_SetDataCharacteristics(Handle h, std::uint8_t wordLength, std::uint8_t stopBits,
                                           std::uint8_t parity) {
  return Core().SetDataCharacteristics(h, wordLength, stopBits, parity);
}
Status ZX_WINAPI FT_SetFlowControl(Handle h, std::uint16_t flowControl, std::uint8_t xon,
                                   std::uint8_t xoff) {
  return Core().SetFlowControl(h, flowControl, xon, xoff);
}
Status ZX_WINAPI FT_ResetDevice(Handle h) { return Core().ResetDevice(h); }
Status ZX_WINAPI FT_SetTimeouts(Handle h, std::uint32_t readTimeout, std::uint32_t writeTimeout) {
  return Core().SetTimeouts(h, readTimeout, writeTimeout);
}
Status ZX_WINAPI FT_GetQueueStatus(Handle h, std::uint32_t* rxBytes) {
  return Core().GetQueueStatus(h, rxBytes);
}
Status ZX_WINAPI FT_Read(Handle h, void* buffer, std::uint32_t toRead, std::uint32_t* read) {
  return Core().Read(h, buffer, toRead, read);
}
Status ZX_WINAPI FT_Write(Handle h, void* buffer, std::uint32_t toWrite, std::uint32_t* written) {
  return Core().Write(h, buffer, toWrite, written);
}
Status ZX_WINAPI FT_Close(Handle h) { return Core().Close(h); }
#ifndef ZX_DOUBLE_PLAIN
Status ZX_WINAPI FT_SetChars(Handle h, std::uint8_t eventChar, std::uint8_t eventEnabled, std::uint8_t errorChar,
                             std::uint8_t errorEnabled) {
  return Core().SetChars(h, eventChar, eventEnabled, errorChar, errorEnabled);
}
Status ZX_WINAPI FT_SetLatencyTimer(Handle h, std::uint8_t timerMs) { return Core().SetLatencyTimer(h, timerMs); }
Status ZX_WINAPI FT_SetEventNotification(Handle h, std::uint32_t mask, void* param) {
  return Core().SetEventNotification(h, mask, param);
}
#endif

}  // extern "C"

// The exports must keep the link's declared signatures exactly.
#define ZX_CHECK_SIGNATURE(name, params) \
  static_assert(std::is_same_v<decltype(&name), zx::d2xx::name##_fn>, #name);
ZX_D2XX_API_LIST(ZX_CHECK_SIGNATURE)
#ifndef ZX_DOUBLE_PLAIN
ZX_D2XX_OPTIONAL_LIST(ZX_CHECK_SIGNATURE)
#endif
#undef ZX_CHECK_SIGNATURE
