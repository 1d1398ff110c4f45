// Device-arrival notices for a window: RegisterDeviceNotificationW for every
// device interface class.
//
// All classes rather than the USB device class alone: the USB device's own
// interface may arrive before the adapter's driver has started and can list
// it; an interface the driver publishes itself arrives later, and its notice
// then finds the adapter listed. Other devices' arrivals cost the link one
// look at the device list each.
#include <windows.h>

#include <dbt.h>

#include "platform/win32/win32_platform.h"

namespace zx::win {

static_assert(Platform::kWmDeviceChange == WM_DEVICECHANGE);
static_assert(Platform::kDbtDeviceArrival == DBT_DEVICEARRIVAL);

namespace {

class DeviceNotification : public OwnedHandle {
 public:
  explicit DeviceNotification(HDEVNOTIFY handle) : handle_(handle) {}
  ~DeviceNotification() override { UnregisterDeviceNotification(handle_); }
  DeviceNotification(const DeviceNotification&) = delete;
  DeviceNotification& operator=(const DeviceNotification&) = delete;

 private:
  HDEVNOTIFY handle_;
};

}  // namespace

std::unique_ptr<OwnedHandle> Win32Platform::RegisterDeviceArrivals(std::uint64_t window) {
  HWND hwnd = WindowOf(window);
  if (hwnd == nullptr || !IsWindow(hwnd)) return nullptr;
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof(filter);
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  HDEVNOTIFY handle = RegisterDeviceNotificationW(hwnd, &filter,
                                                  DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
  if (handle == nullptr) return nullptr;
  return std::make_unique<DeviceNotification>(handle);
}

}  // namespace zx::win
