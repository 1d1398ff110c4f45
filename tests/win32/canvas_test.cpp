// The Win32 backend's drawing and top-level forms with real windows: a
// borderless form at desktop pixels whose show handler places it before it
// appears, its canvas drawing in a paint and outside one, handlers posted to
// the loop, a tooltip that shows over a disabled control, and a combo box whose
// user choice reaches the framework.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <array>
#include <stdexcept>

#include "tests/win32/window_test_support.h"

namespace fw::win32 {
namespace {

// Left, top, right and bottom of the window on the desktop.
std::array<LONG, 4> WindowRectOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return {r.left, r.top, r.right, r.bottom};
}

COLORREF PixelOf(HWND hwnd, int x, int y) {
  HDC dc = GetDC(hwnd);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return c;
}

class BorderlessFormTest : public ::testing::Test {
 protected:
  BorderlessFormTest() : app(backend), form(app, "Screen", L"TZxTestScreen") {
    form.SetBorder(BorderStyle::kNone);
    form.SetColor(Rgb(255, 255, 255));
    form.Create();
  }
  ~BorderlessFormTest() override { form.Destroy(); }

  TestBackend backend;
  Application app;
  Form form;
};

TEST_F(BorderlessFormTest, ShowHandlerPlacesItInDesktopPixelsBeforeItAppears) {
  bool visible_in_handler = true;
  form.OnShow = [&] {
    visible_in_handler = IsWindowVisible(Hwnd(form)) != FALSE;
    form.SetBounds({40, 30, 300, 200});
  };
  form.Show();
  EXPECT_FALSE(visible_in_handler);
  EXPECT_TRUE(IsWindowVisible(Hwnd(form)));
  // Not scaled by the DPI: the bounds are the monitor's own pixels.
  EXPECT_EQ(WindowRectOf(Hwnd(form)), (std::array<LONG, 4>{40, 30, 340, 230}));
  const LONG_PTR style = GetWindowLongPtrW(Hwnd(form), GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU));
}

TEST_F(BorderlessFormTest, EveryShowingPutsItBackOnItsBoundsWhereverItsWindowWent) {
  form.OnShow = [&] { form.SetBounds({40, 30, 300, 200}); };
  for (bool minimised : {false, true}) {
    form.Show();
    // Moved behind the framework's back, as the system does when a monitor
    // goes or a user does with Win+Shift+arrow; or minimised on top of that.
    SetWindowPos(Hwnd(form), nullptr, 500, 400, 100, 80, SWP_NOZORDER | SWP_NOACTIVATE);
    if (minimised) ShowWindow(Hwnd(form), SW_MINIMIZE);
    form.Hide();
    form.Show();
    EXPECT_FALSE(IsIconic(Hwnd(form))) << minimised;
    EXPECT_EQ(WindowRectOf(Hwnd(form)), (std::array<LONG, 4>{40, 30, 340, 230})) << minimised;
  }
}

TEST_F(BorderlessFormTest, CanvasDrawsInAPaintAndOutsideOne) {
  constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);
  int paints = 0;
  form.OnPaint = [&] {
    ++paints;
    Canvas& c = form.canvas();
    c.SetPenColor(Rgb(255, 0, 0));
    c.SetPenWidth(5);
    c.SetBrushColor(Rgb(255, 0, 0));
    c.SetBrushStyle(BrushStyle::kClear);
    c.Rectangle(10, 10, 110, 110);
  };
  form.OnShow = [&] { form.SetBounds({0, 0, 200, 150}); };
  form.Show();
  ASSERT_TRUE(PumpUntil(backend, [&] { return paints > 0 && PixelOf(Hwnd(form), 10, 60) == kRed; }));
  EXPECT_EQ(PixelOf(Hwnd(form), 60, 60), kWhite) << "a clear brush fills nothing";
  EXPECT_EQ(PixelOf(Hwnd(form), 150, 130), kWhite) << "the background is the form's colour";

  // Outside a paint, as a calibration point draws: the pen goes on from MoveTo.
  Canvas& c = form.canvas();
  c.SetPenColor(Rgb(0, 0, 255));
  c.SetPenWidth(1);
  c.MoveTo(130, 20);
  c.LineTo(130, 60);
  EXPECT_EQ(PixelOf(Hwnd(form), 130, 40), kBlue);
  EXPECT_EQ(PixelOf(Hwnd(form), 130, 60), kWhite) << "the end point is not part of the line";
  c.SetBrushColor(Rgb(0, 0, 255));
  c.Ellipse(140, 80, 180, 120);
  EXPECT_EQ(PixelOf(Hwnd(form), 160, 100), kBlue) << "a solid brush fills";
}

TEST_F(BorderlessFormTest, PostedHandlersRunFromTheLoopAndTheirErrorsAreReported) {
  std::vector<int> order;
  app.Post([&] { order.push_back(1); });
  app.Post([&] {
    order.push_back(2);
    throw std::runtime_error("Не вышло");
  });
  app.SetTitle(L"Test");
  EXPECT_TRUE(order.empty());
  ASSERT_TRUE(PumpUntil(backend, [&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  ASSERT_EQ(backend.errors.size(), 1u);
  EXPECT_EQ(backend.errors[0], L"Test|Не вышло.");
}

class TouchControlsTest : public ::testing::Test {
 protected:
  TouchControlsTest() : app(backend), form(app, "Form", L"TZxTestTabs"), pages(&form, "Pages"),
                        sheet(&pages, "Sheet"), combo(&sheet, "Combo") {
    form.SetBorder(BorderStyle::kSingleNoIcons);
    form.SetClientSize(319, 378);
    pages.SetBounds({8, 8, 305, 300});
    sheet.SetCaption(L"Настройка Touch Screen");
    combo.SetBounds({88, 32, 145, 24});
    combo.SetItems({L"Monitor 1", L"Monitor 2"});
    combo.SetHint(L"Выбор активного монитора");
    combo.SetEnabled(false);
    form.Create();
  }
  ~TouchControlsTest() override { form.Destroy(); }

  TestBackend backend;
  Application app;
  Form form;
  PageControl pages;
  TabSheet sheet;
  ComboBox combo;
};

BOOL CALLBACK FindTooltip(HWND hwnd, LPARAM lp) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (_wcsicmp(cls, TOOLTIPS_CLASSW) == 0) *reinterpret_cast<HWND*>(lp) = hwnd;
  return TRUE;
}

// The tooltip's text at a point of the parent, which gets the mouse over a
// disabled child; empty when no tool is there.
std::wstring TipAt(HWND tip, HWND parent, POINT inside) {
  wchar_t text[80] = {};
  TTHITTESTINFOW hit{};
  hit.hwnd = parent;
  hit.pt = inside;
  hit.ti.cbSize = sizeof(TOOLINFOW);
  hit.ti.lpszText = text;
  if (!SendMessageW(tip, TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(&hit))) return {};
  return text;
}

TEST_F(TouchControlsTest, TooltipOfADisabledControlLivesOnItsParentAndFollowsIt) {
  HWND tip = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindTooltip, reinterpret_cast<LPARAM>(&tip));
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  auto centre = [&] {
    const Rect b = ToDevice(combo.bounds());
    return POINT{b.left + b.width / 2, b.top + b.height / 2};
  };
  EXPECT_EQ(TipAt(tip, Hwnd(sheet), centre()), L"Выбор активного монитора");
  // Below the field lies the closed drop-down list's part of the window: no tip there.
  const Rect b = ToDevice(combo.bounds());
  EXPECT_EQ(TipAt(tip, Hwnd(sheet), {b.left + 5, b.top + b.height + 20}), L"");

  combo.SetBounds({20, 150, 145, 24});
  EXPECT_EQ(TipAt(tip, Hwnd(sheet), centre()), L"Выбор активного монитора") << "after a move";
  combo.SetHint(L"Другой");
  EXPECT_EQ(TipAt(tip, Hwnd(sheet), centre()), L"Другой");
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  combo.SetHint(L"");
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
}

TEST_F(TouchControlsTest, UsersChoiceInTheComboReachesTheFramework) {
  combo.SetEnabled(true);
  int changes = 0;
  combo.OnChange = [&] { ++changes; };
  SendMessageW(Hwnd(combo), CB_SETCURSEL, 1, 0);
  SendMessageW(Hwnd(sheet), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Hwnd(combo)), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(Hwnd(combo)));
  EXPECT_EQ(combo.item_index(), 1);
  EXPECT_EQ(changes, 1);
  combo.SetItemIndex(-1);
  EXPECT_EQ(SendMessageW(Hwnd(combo), CB_GETCURSEL, 0, 0), CB_ERR);
}

}  // namespace
}  // namespace fw::win32
