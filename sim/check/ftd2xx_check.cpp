// ftd2xx-check [SECONDS]: loads FTD2XX.dll beside it as the program does and
// drives it like the link: polls every 10 ms, opens "Zarvex adapter", configures,
// writes a status request after each open, and answers every frame end it reads
// with a beep request. Prints what it sees and the slowest FT_ListDevices call.
// A manual check of the driver double under Wine; not part of any test run.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/d2xx.h"

namespace {

std::uint64_t NowUs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<std::uint64_t>(c.QuadPart * 1000000.0 / static_cast<double>(f.QuadPart));
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  HMODULE dll = LoadLibraryW(L"FTD2XX.dll");
  if (dll == nullptr) {
    std::printf("FTD2XX.dll not found\n");
    return 2;
  }
  zx::d2xx::Functions ft;
#define ZX_LOAD(name, params) \
  ft.name = reinterpret_cast<zx::d2xx::name##_fn>(reinterpret_cast<void*>(GetProcAddress(dll, #name)));
  ZX_D2XX_API_LIST(ZX_LOAD)
#undef ZX_LOAD
  if (!ft.complete()) {
    std::printf("FTD2XX.dll lacks a function\n");
    return 2;
  }
  // A bad handle must give a status, not a crash.
  std::uint32_t q = 0;
  std::printf("bad handle: queue %u, close %u\n",
              ft.FT_GetQueueStatus(reinterpret_cast<void*>(0x1234), &q), ft.FT_Close(nullptr));

  std::uint8_t status[] = {0x0F, 0x0F, 0xF5, 0x01, 0x0A, 0x04, 0x00};
  std::uint8_t beep[] = {0x0F, 0x0F, 0xF0, 0x01, 0x05, 0x0F, 0x04, 0x00};
  const std::uint64_t end = NowUs() + static_cast<std::uint64_t>(seconds) * 1000000;
  std::uint64_t slowest_list = 0;
  zx::d2xx::Handle h = nullptr;
  while (NowUs() < end) {
    if (h == nullptr) {
      Sleep(10);
      std::uint32_t count = 0;
      const std::uint64_t t0 = NowUs();
      ft.FT_ListDevices(&count, nullptr, zx::d2xx::kListNumberOnly);
      const std::uint64_t dt = NowUs() - t0;
      if (dt > slowest_list) slowest_list = dt;
      if (count == 0) continue;
      char description[] = "Zarvex adapter";
      if (ft.FT_OpenEx(description, zx::d2xx::kOpenByDescription, &h) != 0) {
        h = nullptr;
        continue;
      }
      std::printf("open, %u device(s)\n", count);
      ft.FT_SetBaudRate(h, 19200);
      ft.FT_SetDataCharacteristics(h, 8, 0, 0);
      ft.FT_SetFlowControl(h, 0, 0x11, 0x13);
      ft.FT_ResetDevice(h);
      ft.FT_SetTimeouts(h, 100, 100);
      std::uint32_t written = 0;
      ft.FT_Write(h, status, sizeof status, &written);
      continue;
    }
    std::uint32_t queued = 0;
    if (ft.FT_GetQueueStatus(h, &queued) != 0) {
      std::printf("lost, closing\n");
      ft.FT_Close(h);
      h = nullptr;
      continue;
    }
    if (queued == 0) {
      Sleep(5);
      continue;
    }
    std::uint8_t byte = 0;
    std::uint32_t got = 0;
    ft.FT_Read(h, &byte, 1, &got);
    std::printf("%02X%s", byte, byte == 0x04 ? "\n" : " ");
    if (byte == 0x04) {
      std::uint32_t written = 0;
      ft.FT_Write(h, beep, sizeof beep, &written);
    }
    std::fflush(stdout);
  }
  if (h != nullptr) ft.FT_Close(h);
  std::printf("slowest FT_ListDevices: %llu us\n", static_cast<unsigned long long>(slowest_list));
  return 0;
}
