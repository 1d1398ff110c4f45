// Program entry: the Win32 backend and platform, the main window, the loop.
#include <windows.h>

#include "framework/win32/win32_backend.h"
#include "platform/win32/win32_platform.h"
#include "shell/main_form.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Before anything can load a DLL at run time.
  zx::win::RestrictDllSearch();
  zx::win::Win32Platform platform;
  // Before any window exists, the backend's own included.
  const zx::ClientMessages client_messages = zx::RegisterClientMessages(platform);
  fw::win32::Win32Backend backend;
  fw::Application app(backend);
  app.SetTitle(zx::kProgramTitle);
  backend.OnDisplayChange = [&platform] { platform.ForgetMonitors(); };
  zx::TForm1 form(app, platform, client_messages);
  app.Guard([&form] { form.Create(); });
  // The calibration screen, hidden until the touch tab's button shows it.
  app.Guard([&form] { form.CreateCalibrationScreen(); });
  app.Run();
  return 0;
}
