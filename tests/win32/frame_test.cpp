// What the system does around the program's windows, with real windows: a
// tray icon kept in a shell that refuses, loses and forgets it (a shell of the
// test's own behind Win32Backend::shell_notify), balloons, the power and
// session messages, the place of a form centred on the work area, tab rows
// that stay where they are, and system DLLs taken from the system folder only.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/win32/win32_peers.h"
#include "framework/win32/win32_system.h"
#include "platform/win32/system_dll.h"
#include "platform/win32/win32_platform.h"
#include "tests/win32/window_test_support.h"

namespace fw::win32 {
namespace {

// A notification area that does what it is told to: refuses a number of adds
// (a shell that is still starting), may take an add and report a failure (a
// busy shell that timed out), and can lose the icon.
struct FakeShell {
  struct Call {
    DWORD message;
    UINT flags;
    std::wstring tip, info_title, info;
    DWORD info_flags;
    bool has_icon;
  };
  int refuse_adds = 0;
  bool take_add_but_fail = false;
  bool has = false;
  std::vector<Call> calls;

  bool operator()(DWORD message, NOTIFYICONDATAW& d) {
    calls.push_back({message, d.uFlags, d.szTip, d.szInfoTitle, d.szInfo, d.dwInfoFlags, d.hIcon != nullptr});
    switch (message) {
      case NIM_ADD:
        if (refuse_adds > 0) return --refuse_adds, false;
        if (has) return false;
        has = true;
        if (take_add_but_fail) return take_add_but_fail = false, false;
        return true;
      case NIM_MODIFY: return has;
      case NIM_DELETE: return std::exchange(has, false);
      default: return false;
    }
  }
  int Count(DWORD message) const {
    int n = 0;
    for (const Call& c : calls) n += c.message == message;
    return n;
  }
};

Bitmap Dot(std::uint32_t argb) { return {2, 2, std::vector<std::uint32_t>(4, argb)}; }

class TrayTest : public ::testing::Test {
 protected:
  TrayTest() : app(backend), form(app, "Main", L"TZxTrayTestForm"), tray(app, "Tray") {
    backend.shell_notify = [this](DWORD message, NOTIFYICONDATAW& data) { return shell(message, data); };
    backend.tray_retry_ms = 20;
    form.SetClientSize(100, 100);
    form.Create();
    tray.SetImages({Dot(0xFF00FF00), Dot(0xFFFF0000)});
    tray.SetHint(L"Zarvex Interface");
  }

  // Runs the loop for `ms`, long enough for several retries: what must not
  // happen has had its chance.
  void PumpFor(UINT ms) {
    Timer wait(app, "Wait");
    bool over = false;
    wait.OnTimer = [&] { over = true; };
    wait.SetInterval(ms);
    wait.SetEnabled(true);
    PumpUntil(backend, [&] { return over; });
  }

  FakeShell shell;
  TestBackend backend;
  Application app;
  Form form;
  TrayIcon tray;
};

TEST_F(TrayTest, ARefusedAddIsTriedAgainUntilTheShellTakesItWithWhatIsCurrentThen) {
  shell.refuse_adds = 3;
  tray.Show(form);
  EXPECT_FALSE(shell.has);
  // Changed while the shell refuses: the add that is taken carries it.
  tray.SetHint(L"Zarvex Interface: адаптер не подключён");
  tray.SetImageIndex(1);
  ASSERT_TRUE(PumpUntil(backend, [&] { return shell.has; })) << "the add was not tried again";
  EXPECT_EQ(shell.Count(NIM_ADD), 4);
  const FakeShell::Call& taken = shell.calls.back();
  EXPECT_EQ(taken.message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(taken.tip, L"Zarvex Interface: адаптер не подключён");
  EXPECT_TRUE(taken.has_icon);
  // Nothing more once the shell has it.
  const size_t calls = shell.calls.size();
  PumpFor(5 * backend.tray_retry_ms);
  EXPECT_EQ(shell.calls.size(), calls);
}

TEST_F(TrayTest, IconTheShellLostIsAddedAgainAtItsNextChangeAndAfterTaskbarCreated) {
  tray.Show(form);
  ASSERT_TRUE(shell.has);
  struct Case {
    const char* what;
    std::function<void()> after_loss;
  };
  const Case cases[] = {
      {"image changed", [&] { tray.SetImageIndex(tray.image_index() == 0 ? 1 : 0); }},
      {"hint changed", [&] { tray.SetHint(L"Zarvex Interface: ждёт ответа"); }},
      {"TaskbarCreated", [&] { SendMessageW(backend.utility(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell.has = false;
    shell.calls.clear();
    c.after_loss();
    EXPECT_TRUE(shell.has);
    ASSERT_FALSE(shell.calls.empty());
    EXPECT_EQ(shell.calls.back().message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(shell.calls.back().tip, tray.hint());
  }
  // A shell that still refuses after TaskbarCreated: the retry takes over.
  shell.has = false;
  shell.refuse_adds = 2;
  SendMessageW(backend.utility(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(PumpUntil(backend, [&] { return shell.has; }));
}

TEST_F(TrayTest, AnAddReportedAsFailedThatTheShellTookIsNotRetried) {
  shell.take_add_but_fail = true;
  tray.Show(form);
  ASSERT_TRUE(shell.has);
  EXPECT_EQ(shell.Count(NIM_ADD), 1);
  EXPECT_EQ(shell.Count(NIM_MODIFY), 1);
  const size_t calls = shell.calls.size();
  PumpFor(5 * backend.tray_retry_ms);
  EXPECT_EQ(shell.calls.size(), calls) << "the icon was offered again although the shell has it";
}

TEST_F(TrayTest, BalloonIsShownWithItsIconAndWaitsForAnIconTheShellHasNotTakenYet) {
  tray.ShowBalloon(L"Zarvex Interface", L"Ждёт до показа значка", BalloonIcon::kInfo);
  shell.refuse_adds = 1;
  tray.Show(form);
  EXPECT_FALSE(shell.has);
  ASSERT_TRUE(PumpUntil(backend, [&] { return shell.has; }));
  const FakeShell::Call& added = shell.calls.back();
  EXPECT_TRUE(added.flags & NIF_INFO);
  EXPECT_EQ(added.info, L"Ждёт до показа значка");
  EXPECT_EQ(added.info_flags, static_cast<DWORD>(NIIF_INFO));

  shell.calls.clear();
  tray.ShowBalloon(L"Zarvex Interface", L"Адаптер не найден", BalloonIcon::kWarning);
  ASSERT_EQ(shell.calls.size(), 1u);
  const FakeShell::Call& shown = shell.calls[0];
  EXPECT_EQ(shown.message, static_cast<DWORD>(NIM_MODIFY));
  EXPECT_EQ(shown.flags, static_cast<UINT>(NIF_INFO));
  EXPECT_EQ(shown.info_title, L"Zarvex Interface");
  EXPECT_EQ(shown.info, L"Адаптер не найден");
  EXPECT_EQ(shown.info_flags, static_cast<DWORD>(NIIF_WARNING));

  // Longer than the shell takes: cut, and never inside a surrogate pair.
  std::wstring long_text(255, L'ж');
  long_text += L"\U0001F697";
  tray.ShowBalloon(L"Zarvex Interface", long_text);
  EXPECT_EQ(shell.calls.back().info, std::wstring(255, L'ж'));
}

// --- power and session ---

class PowerTest : public ::testing::Test {
 protected:
  PowerTest() : app(backend), form(app, "Main", L"TZxPowerTestForm") {
    form.SetClientSize(100, 100);
    form.OnPower = [this](PowerEvent event) { events.push_back(event); };
    form.Create();
  }
  LRESULT Send(UINT msg, WPARAM wp, LPARAM lp = 0) { return SendMessageW(Hwnd(form), msg, wp, lp); }

  TestBackend backend;
  Application app;
  Form form;
  std::vector<PowerEvent> events;
};

TEST_F(PowerTest, SleepWakeAndSessionEndReachTheFormOnceEach) {
  using E = PowerEvent;
  Send(WM_POWERBROADCAST, PBT_APMSUSPEND);
  Send(WM_POWERBROADCAST, PBT_APMSUSPEND);  // the broadcast and the registered notice
  Send(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC);
  Send(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND);  // the user woke it: a second notice
  Send(WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE);
  Send(WM_POWERBROADCAST, PBT_APMSUSPEND);
  Send(WM_POWERBROADCAST, PBT_APMRESUMECRITICAL);
  Send(WM_ENDSESSION, FALSE);  // called off
  EXPECT_EQ(events, (std::vector<E>{E::kSuspend, E::kResume, E::kSuspend, E::kResume}));
  events.clear();
  EXPECT_EQ(Send(WM_QUERYENDSESSION, 0), TRUE);
  EXPECT_TRUE(events.empty()) << "asked, not yet ending";
  Send(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_EQ(events, (std::vector<E>{E::kSessionEnding}));
}

TEST_F(PowerTest, TheSessionMayEndWhateverTheFormsOwnHandlerAnswers) {
  std::vector<UINT> seen;
  form.OnMessage = [&](const WindowMessage& m) {
    seen.push_back(m.msg);
    return true;  // takes every message
  };
  form.OnPower = [](PowerEvent) { throw std::runtime_error("handler"); };
  EXPECT_EQ(Send(WM_QUERYENDSESSION, 0), TRUE);
  EXPECT_EQ(Send(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND), TRUE);
  Send(WM_ENDSESSION, TRUE);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_QUERYENDSESSION, WM_POWERBROADCAST, WM_ENDSESSION}));
  // The handler's error is the standard box, not a crash in the window procedure.
  EXPECT_EQ(backend.errors, std::vector<std::wstring>{L"|handler."});
}

// --- placement ---

RECT WorkArea() {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcWork;
}

TEST(Win32PlacementTest, FormCentredOnTheWorkAreaComesBackThereWheneverItComesOnScreen) {
  TestBackend backend;
  Application app(backend);
  Form form(app, "Settings", L"TZxCentredForm");
  form.SetBorder(BorderStyle::kSingleNoIcons);
  form.SetClientSize(319, 378);
  form.SetPosition(FormPosition::kWorkAreaCenter);
  form.Create();
  const RECT work = WorkArea();
  const auto expect_centred = [&] {
    RECT r;
    GetWindowRect(Hwnd(form), &r);
    EXPECT_NEAR((r.left + r.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, (work.top + work.bottom) / 2, 1);
    EXPECT_GE(r.left, work.left);
    EXPECT_GE(r.top, work.top);
    EXPECT_LE(r.bottom, work.bottom);
  };
  form.Show();
  expect_centred();
  // Put somewhere else (a user's drag), hidden and shown again.
  SetWindowPos(Hwnd(form), nullptr, work.left + 3, work.top + 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  form.Hide();
  form.Show();
  expect_centred();
  // Minimised by another program, then shown by the program.
  ShowWindow(Hwnd(form), SW_MINIMIZE);
  form.Show();
  EXPECT_FALSE(IsIconic(Hwnd(form)));
  expect_centred();
  // Shown again while on screen: it stays where the user put it.
  SetWindowPos(Hwnd(form), nullptr, work.left + 3, work.top + 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  form.Show();
  RECT r;
  GetWindowRect(Hwnd(form), &r);
  EXPECT_EQ(r.left, work.left + 3);
  EXPECT_EQ(r.top, work.top + 5);
}

// --- tabs ---

std::vector<RECT> TabRects(HWND tab) {
  std::vector<RECT> rects(static_cast<size_t>(TabCtrl_GetItemCount(tab)));
  for (size_t i = 0; i < rects.size(); ++i) TabCtrl_GetItemRect(tab, static_cast<int>(i), &rects[i]);
  return rects;
}

TEST(Win32TabRowsTest, ChoosingATabOfAnotherRowMovesNoTabAndTheArrowKeysChooseTheNeighbour) {
  TestBackend backend;
  Application app(backend);
  Form form(app, "Form", L"TZxTabRowsForm");
  PageControl pages(&form, "Pages");
  TabSheet sheets[] = {TabSheet(&pages, "S1"), TabSheet(&pages, "S2"), TabSheet(&pages, "S3"),
                       TabSheet(&pages, "S4"), TabSheet(&pages, "S5")};
  form.SetClientSize(319, 378);
  pages.SetBounds({8, 8, 305, 329});
  const wchar_t* captions[] = {L"Назначение кнопок", L"Настройка Touch Screen", L"О программе",
                               L"Назначение кнопок CD", L"Выбор устройства"};
  for (int i = 0; i < 5; ++i) sheets[i].SetCaption(captions[i]);
  pages.SetActivePage(4);
  form.Create();
  form.Show();
  HWND tab = Hwnd(pages);
  ASSERT_GE(TabCtrl_GetRowCount(tab), 2) << "the captions fit one row: nothing to see";
  const std::vector<RECT> before = TabRects(tab);
  for (int chosen : {0, 2, 1, 3, 4}) {
    SCOPED_TRACE(chosen);
    // The user's click, as the tab control takes it.
    const RECT& r = before[static_cast<size_t>(chosen)];
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(tab, WM_LBUTTONUP, 0, at);
    ASSERT_EQ(pages.active_page(), chosen);
    const std::vector<RECT> after = TabRects(tab);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_TRUE(EqualRect(&after[i], &before[i])) << "tab " << i << " moved";
    }
  }
  // The arrow keys choose the neighbour, and stop at either end.
  struct Key {
    WPARAM vk;
    int page;
  };
  for (const Key& k : {Key{VK_LEFT, 3}, Key{VK_LEFT, 2}, Key{VK_RIGHT, 3}, Key{VK_RIGHT, 4}, Key{VK_RIGHT, 4}}) {
    SendMessageW(tab, WM_KEYDOWN, k.vk, 1);
    SendMessageW(tab, WM_KEYUP, k.vk, 0xC0000001);
    EXPECT_EQ(pages.active_page(), k.page) << (k.vk == VK_LEFT ? "left" : "right");
    EXPECT_EQ(TabCtrl_GetCurSel(tab), k.page);
    EXPECT_TRUE(IsWindowVisible(Hwnd(sheets[k.page])));
  }
}

// --- system DLLs ---

// zx-planted-uxtheme.dll lies beside this test program, as a planted DLL
// would lie beside zarvex.exe.
TEST(Win32SystemDllTest, SystemDllsComeFromTheSystemFolderAndNothingByNameFromBesideTheProgram) {
  zx::win::RestrictDllSearch();
  EXPECT_EQ(LoadLibraryW(L"zx-planted-uxtheme.dll"), nullptr) << "found beside the program by name";
  EXPECT_EQ(zx::win::LoadSystemDll(L"zx-planted-uxtheme.dll"), nullptr);
  HMODULE uxtheme = zx::win::LoadSystemDll(L"uxtheme.dll");
  ASSERT_NE(uxtheme, nullptr);
  wchar_t path[MAX_PATH] = {}, system[MAX_PATH] = {};
  GetModuleFileNameW(uxtheme, path, MAX_PATH);
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(_wcsnicmp(path, system, n), 0) << "loaded from elsewhere than the system folder";
  const SystemCalls& calls = System();
  EXPECT_TRUE(calls.IsAppThemed && calls.OpenThemeData && calls.CloseThemeData && calls.DrawThemeBackground);
  EXPECT_TRUE(calls.ChangeWindowMessageFilterEx) << "Windows 7 has it";
}

}  // namespace
}  // namespace fw::win32
