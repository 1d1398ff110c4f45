// The Win32 backend with real windows (under Wine or Windows): what the peers
// mirror into the standard controls, what the controls' notifications do to the
// framework, key preview, the worker hand-over and timers.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "framework/win32/win32_peers.h"
#include "tests/unit/eventually.h"
#include "tests/win32/window_test_support.h"

namespace fw::win32 {
namespace {

std::wstring Text(HWND hwnd) {
  wchar_t buffer[256] = {};
  GetWindowTextW(hwnd, buffer, 256);
  return buffer;
}

LONG_PTR Style(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_STYLE); }

class BackendTest : public ::testing::Test {
 protected:
  BackendTest()
      : app(backend),
        form(app, "Form", L"TZxTestForm"),
        pages(&form, "Pages"),
        sheet1(&pages, "Sheet1"),
        sheet2(&pages, "Sheet2"),
        check(&sheet1, "Check"),
        radio1(&sheet1, "Radio1"),
        radio2(&sheet1, "Radio2"),
        edit(&sheet1, "Edit"),
        combo(&sheet2, "Combo"),
        bar(&sheet2, "Bar"),
        button(&form, "Button") {
    app.SetTitle(L"Test");
    form.SetCaption(L"Проба окна");
    form.SetBorder(BorderStyle::kSingleNoIcons);
    form.SetClientSize(319, 378);
    form.SetKeyPreview(true);
    pages.SetBounds({8, 8, 305, 300});
    sheet1.SetCaption(L"Первая");
    sheet2.SetCaption(L"Вторая");
    check.SetBounds({16, 24, 80, 17});
    check.SetCaption(L"MAP");
    radio1.SetBounds({16, 56, 80, 17});
    radio2.SetBounds({16, 80, 80, 17});
    edit.SetBounds({120, 16, 161, 24});
    combo.SetBounds({16, 16, 145, 24});
    combo.SetItems({L"Monitor 1", L"Monitor 2"});
    bar.SetBounds({16, 60, 121, 17});
    bar.SetRange(1, 5);
    button.SetBounds({128, 340, 75, 25});
    button.SetCaption(L"Закрыть");
    form.Create();
  }

  TestBackend backend;
  Application app;
  Form form;
  PageControl pages;
  TabSheet sheet1, sheet2;
  CheckBox check;
  RadioButton radio1, radio2;
  Edit edit;
  ComboBox combo;
  ScrollBar bar;
  Button button;
};

TEST_F(BackendTest, FormWindowHasItsClassCaptionClientSizeAndNoBorderIcons) {
  HWND hwnd = Hwnd(form);
  EXPECT_EQ(FindWindowW(L"TZxTestForm", L"Проба окна"), hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 319);
  EXPECT_EQ(client.bottom, 378);
  EXPECT_TRUE(Style(hwnd) & WS_CAPTION);
  EXPECT_FALSE(Style(hwnd) & (WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_FALSE(IsWindowVisible(hwnd));
  form.Show();
  EXPECT_TRUE(IsWindowVisible(hwnd));
  form.Hide();
  EXPECT_FALSE(IsWindowVisible(hwnd));
}

TEST_F(BackendTest, StateSetFromCodeReachesTheWindows) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<bool()> shown;
  };
  const Case cases[] = {
      {"caption", [&] { button.SetCaption(L"Сохранить"); }, [&] { return Text(Hwnd(button)) == L"Сохранить"; }},
      {"disabled", [&] { edit.SetEnabled(false); }, [&] { return !IsWindowEnabled(Hwnd(edit)); }},
      {"hidden", [&] { check.SetVisible(false); }, [&] { return !(Style(Hwnd(check)) & WS_VISIBLE); }},
      {"bounds", [&] { button.SetBounds({10, 20, 30, 40}); },
       [&] {
         RECT r;
         GetWindowRect(Hwnd(button), &r);
         MapWindowPoints(nullptr, Hwnd(form), reinterpret_cast<POINT*>(&r), 2);
         return r.left == 10 && r.top == 20 && r.right == 40 && r.bottom == 60;
       }},
      {"checked", [&] { check.SetChecked(true); },
       [&] { return SendMessageW(Hwnd(check), BM_GETCHECK, 0, 0) == BST_CHECKED; }},
      {"radio group", [&] { radio1.SetChecked(true); radio2.SetChecked(true); },
       [&] {
         return SendMessageW(Hwnd(radio1), BM_GETCHECK, 0, 0) == BST_UNCHECKED &&
                SendMessageW(Hwnd(radio2), BM_GETCHECK, 0, 0) == BST_CHECKED;
       }},
      {"edit text", [&] { edit.SetText(L"CTRL+ A"); }, [&] { return Text(Hwnd(edit)) == L"CTRL+ A"; }},
      {"combo items and index", [&] { combo.SetItems({L"a", L"b", L"c"}); combo.SetItemIndex(2); },
       [&] {
         return SendMessageW(Hwnd(combo), CB_GETCOUNT, 0, 0) == 3 && SendMessageW(Hwnd(combo), CB_GETCURSEL, 0, 0) == 2;
       }},
      {"scroll position", [&] { bar.SetPosition(9); }, [&] { return GetScrollPos(Hwnd(bar), SB_CTL) == 5; }},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_TRUE(c.shown()) << c.what;
  }
}

TEST_F(BackendTest, TabControlShowsOnlyTheActiveSheet) {
  HWND tab = Hwnd(pages);
  EXPECT_EQ(TabCtrl_GetItemCount(tab), 2);
  EXPECT_TRUE(Style(Hwnd(sheet1)) & WS_VISIBLE);
  EXPECT_FALSE(Style(Hwnd(sheet2)) & WS_VISIBLE);
  pages.SetActivePage(1);
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 1);
  EXPECT_FALSE(Style(Hwnd(sheet1)) & WS_VISIBLE);
  EXPECT_TRUE(Style(Hwnd(sheet2)) & WS_VISIBLE);
  // The user's choice of a tab arrives as TCN_SELCHANGE at the tab's parent.
  TabCtrl_SetCurSel(tab, 0);
  NMHDR header{tab, static_cast<UINT_PTR>(GetDlgCtrlID(tab)), static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageW(Hwnd(form), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
  EXPECT_EQ(pages.active_page(), 0);
  EXPECT_TRUE(Style(Hwnd(sheet1)) & WS_VISIBLE);
  // A sheet's children count from the display area, inside the tab control.
  EXPECT_EQ(GetParent(Hwnd(check)), Hwnd(sheet1));
  EXPECT_EQ(GetParent(Hwnd(sheet1)), tab);
}

TEST_F(BackendTest, ClicksGoThroughTheFrameworkWhichOwnsTheState) {
  int clicks = 0;
  check.OnClick = [&] { ++clicks; };
  SendMessageW(Hwnd(check), BM_CLICK, 0, 0);
  EXPECT_TRUE(check.checked());
  EXPECT_EQ(SendMessageW(Hwnd(check), BM_GETCHECK, 0, 0), BST_CHECKED);
  radio2.SetChecked(true);
  SendMessageW(Hwnd(radio1), BM_CLICK, 0, 0);
  EXPECT_TRUE(radio1.checked());
  EXPECT_FALSE(radio2.checked());
  EXPECT_EQ(SendMessageW(Hwnd(radio2), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(clicks, 1);

  // A handler's error becomes the error box, with the full stop added.
  button.OnClick = [] { throw std::runtime_error("Сбой"); };
  SendMessageW(Hwnd(button), BM_CLICK, 0, 0);
  ASSERT_EQ(backend.errors.size(), 1u);
  EXPECT_EQ(backend.errors[0], L"Test|Сбой.");
}

TEST_F(BackendTest, ScrollMessagesMoveThePositionWithinTheRange) {
  struct Case {
    WORD code;
    int expected;
  };
  const Case cases[] = {{SB_LINERIGHT, 2}, {SB_PAGERIGHT, 3}, {SB_RIGHT, 5}, {SB_LINERIGHT, 5},
                        {SB_LINELEFT, 4}, {SB_LEFT, 1},       {SB_LINELEFT, 1}};
  for (const Case& c : cases) {
    SendMessageW(Hwnd(sheet2), WM_HSCROLL, c.code, reinterpret_cast<LPARAM>(Hwnd(bar)));
    EXPECT_EQ(bar.position(), c.expected) << c.code;
    EXPECT_EQ(GetScrollPos(Hwnd(bar), SB_CTL), c.expected) << c.code;
  }
}

TEST_F(BackendTest, KeyPreviewSeesKeysFirstAndMayChangeOrSwallowThem) {
  form.Show();
  std::vector<std::uint16_t> seen;
  form.OnKeyDown = [&](std::uint16_t& key, ShiftState) {
    seen.push_back(key);
    if (key == 'Q') key = 0;
    if (key == 'W') key = 'Z';
  };
  for (WPARAM key : {WPARAM{'A'}, WPARAM{'Q'}, WPARAM{'W'}}) {
    PostMessageW(Hwnd(edit), WM_KEYDOWN, key, 1);
    PostMessageW(Hwnd(edit), WM_KEYUP, key, 0xC0000001);
  }
  ASSERT_TRUE(PumpUntil(backend, [&] { return seen.size() == 3; }));
  backend.ProcessMessages();
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{'A', 'Q', 'W'}));
  EXPECT_EQ(Text(Hwnd(edit)), L"az");
  EXPECT_EQ(edit.text(), L"az");  // typed text comes back into the framework
}

// What reaches the edit's window, seen from a subclass of it. A keyboard's
// context menu stops here, so that a fault cannot open the edit's menu and
// hold the test in its loop.
struct Reached {
  std::vector<std::pair<UINT, WPARAM>> messages;
  bool Has(UINT msg, WPARAM wp) const {
    return std::find(messages.begin(), messages.end(), std::make_pair(msg, wp)) != messages.end();
  }
  bool HasMessage(UINT msg) const {
    return std::any_of(messages.begin(), messages.end(), [msg](const auto& m) { return m.first == msg; });
  }
};

LRESULT CALLBACK RecordingSubclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* reached = reinterpret_cast<Reached*>(data);
  switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR:
      reached->messages.emplace_back(msg, wp);
      break;
    case WM_CONTEXTMENU:
      reached->messages.emplace_back(msg, 0);
      return 0;
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

int g_shell_commands = 0;
LRESULT CALLBACK CountShellCommands(int code, WPARAM wp, LPARAM lp) {
  if (code == HSHELL_APPCOMMAND) ++g_shell_commands;
  return CallNextHookEx(nullptr, code, wp, lp);
}

void Press(std::initializer_list<BYTE> keys);

// A key the preview takes goes no further: not to the focused control, not to
// the window's default handling (which tells the shell of a media key's
// command, and the shell acts on it), and neither does its release nor the
// context menu the system makes of a released Menu key.
TEST_F(BackendTest, KeyThePreviewTakesGoesNoFurther) {
  form.Show();
  SetForegroundWindow(Hwnd(form));
  edit.SetFocus();
  ASSERT_TRUE(PumpUntil(backend, [&] { return FocusedControl() == &edit; })) << "the system gave no focus";
  Reached reached;
  ASSERT_TRUE(SetWindowSubclass(Hwnd(edit), RecordingSubclass, 1, reinterpret_cast<DWORD_PTR>(&reached)));
  HHOOK shell = SetWindowsHookExW(WH_SHELL, CountShellCommands, nullptr, GetCurrentThreadId());
  ASSERT_NE(shell, nullptr);
  BYTE taken = 0;
  std::vector<std::uint16_t> previewed;
  form.OnKeyDown = [&](std::uint16_t& key, ShiftState) {
    previewed.push_back(key);
    if (key == taken) key = 0;
  };
  // Presses `key` and then Z, which is never taken: once the edit has Z's
  // release, everything the first key brought has come and gone.
  const auto press = [&](BYTE key) {
    reached.messages.clear();
    previewed.clear();
    g_shell_commands = 0;
    Press({key});
    Press({'Z'});
    return PumpUntil(backend, [&] { return reached.Has(WM_KEYUP, 'Z'); });
  };

  // Let through, the media key's command reaches the shell: the fault the test can see.
  ASSERT_TRUE(press(VK_MEDIA_NEXT_TRACK));
  EXPECT_TRUE(reached.Has(WM_KEYDOWN, VK_MEDIA_NEXT_TRACK));
  const int let_through = g_shell_commands;

  taken = VK_MEDIA_NEXT_TRACK;
  ASSERT_TRUE(press(VK_MEDIA_NEXT_TRACK));
  EXPECT_EQ(std::count(previewed.begin(), previewed.end(), VK_MEDIA_NEXT_TRACK), 1) << "previewed once";
  EXPECT_FALSE(reached.Has(WM_KEYDOWN, VK_MEDIA_NEXT_TRACK));
  EXPECT_FALSE(reached.Has(WM_KEYUP, VK_MEDIA_NEXT_TRACK));
  EXPECT_EQ(g_shell_commands, 0) << "let through, the shell heard " << let_through;

  taken = VK_APPS;
  ASSERT_TRUE(press(VK_APPS));
  EXPECT_FALSE(reached.Has(WM_KEYDOWN, VK_APPS));
  EXPECT_FALSE(reached.Has(WM_KEYUP, VK_APPS));
  EXPECT_FALSE(reached.HasMessage(WM_CONTEXTMENU)) << "the Menu key opened the edit's menu";

  edit.SetText(L"");
  taken = 'Q';
  ASSERT_TRUE(press('Q'));
  EXPECT_FALSE(reached.Has(WM_KEYDOWN, 'Q'));
  EXPECT_FALSE(reached.Has(WM_KEYUP, 'Q'));
  EXPECT_EQ(edit.text(), L"z") << "only the key let through is typed";

  // Taken once, a key is let through the next time it is not taken.
  taken = 0;
  ASSERT_TRUE(press('Q'));
  EXPECT_TRUE(reached.Has(WM_KEYDOWN, 'Q'));
  EXPECT_TRUE(reached.Has(WM_KEYUP, 'Q'));
  EXPECT_EQ(edit.text(), L"zqz");

  UnhookWindowsHookEx(shell);
  RemoveWindowSubclass(Hwnd(edit), RecordingSubclass, 1);
}

// The system's focus is the truth; the framework's copy follows it.
TEST_F(BackendTest, FocusIsTheSystemsAndTheFrameworkFollowsIt) {
  form.Show();
  SetFocus(Hwnd(edit));
  PostMessageW(Hwnd(form), WM_NULL, 0, 0);
  ASSERT_TRUE(PumpUntil(backend, [&] { return FocusedControl() == &edit; }));
  EXPECT_EQ(GetFocus(), Hwnd(edit));

  // From code: the window really takes the focus.
  check.SetFocus();
  EXPECT_EQ(GetFocus(), Hwnd(check));
  PostMessageW(Hwnd(form), WM_NULL, 0, 0);
  EXPECT_TRUE(PumpUntil(backend, [&] { return FocusedControl() == &check; }));

  // The Tab key moves the system's focus to the next tab stop, and from the
  // last control on into the shown sheet.
  EXPECT_EQ(GetParent(GetNextDlgTabItem(Hwnd(form), Hwnd(button), FALSE)), Hwnd(sheet1));
  button.SetFocus();
  ASSERT_EQ(GetFocus(), Hwnd(button));
  const HWND next = GetNextDlgTabItem(Hwnd(form), Hwnd(button), FALSE);
  ASSERT_NE(next, Hwnd(button));
  PostMessageW(Hwnd(button), WM_KEYDOWN, VK_TAB, 0);
  EXPECT_TRUE(PumpUntil(backend, [&] { return GetFocus() == next; }));
  EXPECT_EQ(Hwnd(*FocusedControl()), next);
}

// The real error box, found and closed from another thread.
struct SeenBox {
  bool found = false;
  HWND owner = nullptr;
  bool topmost = false;
};

SeenBox ShowAndClose(Backend& backend, const std::wstring& caption) {
  SeenBox seen;
  std::thread closer([&] {
    HWND box = nullptr;
    // Visible only once the box has been set up.
    if (!zx::test::Eventually([&] {
          box = FindWindowW(L"#32770", caption.c_str());
          return box != nullptr && IsWindowVisible(box);
        }))
      return;
    seen.found = true;
    seen.owner = GetWindow(box, GW_OWNER);
    seen.topmost = (GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  backend.ShowError(caption, L"Invalid data type for 'RBTime'.");
  closer.join();
  return seen;
}

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Owned by the main window only while it is shown, and above other programs
// either way. Wine 8 ignores MB_TOPMOST, so that is checked on Windows only;
// whether the box is granted the foreground follows Windows' foreground rules,
// which Wine does not apply, and is not asserted.
TEST(Win32ErrorBoxTest, OwnedOnlyByAShownMainWindowAndAlwaysOnTop) {
  Win32Backend backend;
  Application app(backend);
  Form form(app, "Main", L"TZxBoxTestForm");
  form.SetClientSize(200, 100);
  form.Create();
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "main window shown" : "main window hidden");
    if (shown) form.Show();
    const SeenBox box = ShowAndClose(backend, shown ? L"Zarvex shown" : L"Zarvex hidden");
    ASSERT_TRUE(box.found);
    EXPECT_EQ(box.owner, shown ? Hwnd(form) : nullptr);
    if (!UnderWine()) {
      EXPECT_TRUE(box.topmost);
    }
  }
}

TEST_F(BackendTest, CoreFollowsWhatAnyoneElseDoesToTheWindows) {
  int check_clicks = 0, combo_changes = 0, bar_changes = 0;
  check.OnClick = [&] { ++check_clicks; };
  combo.OnChange = [&] { ++combo_changes; };
  bar.OnChange = [&] { ++bar_changes; };
  radio1.SetChecked(true);
  // Each change is made as another program or the system would make it: on
  // the window, not through the framework.
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<bool()> followed;
  };
  const Case cases[] = {
      {"form shown", [&] { ShowWindow(Hwnd(form), SW_SHOWNOACTIVATE); }, [&] { return form.visible(); }},
      {"form minimised", [&] { ShowWindow(Hwnd(form), SW_MINIMIZE); },
       [&] { return form.minimized() && form.visible(); }},
      {"form hidden", [&] { ShowWindow(Hwnd(form), SW_HIDE); }, [&] { return !form.visible(); }},
      {"ticked", [&] { SendMessageW(Hwnd(check), BM_SETCHECK, BST_CHECKED, 0); },
       [&] { return check.checked() && check_clicks == 1; }},
      {"radio chosen", [&] { SendMessageW(Hwnd(radio2), BM_SETCHECK, BST_CHECKED, 0); },
       [&] {
         return radio2.checked() && !radio1.checked() &&
                SendMessageW(Hwnd(radio1), BM_GETCHECK, 0, 0) == BST_UNCHECKED;
       }},
      {"disabled", [&] { EnableWindow(Hwnd(edit), FALSE); }, [&] { return !edit.enabled(); }},
      {"enabled", [&] { EnableWindow(Hwnd(edit), TRUE); }, [&] { return edit.enabled(); }},
      {"text", [&] { SetWindowTextW(Hwnd(edit), L"ALT+Down"); }, [&] { return edit.text() == L"ALT+Down"; }},
      {"caption", [&] { SetWindowTextW(Hwnd(button), L"Выход"); }, [&] { return button.caption() == L"Выход"; }},
      {"read-only", [&] { SendMessageW(Hwnd(edit), EM_SETREADONLY, TRUE, 0); }, [&] { return edit.read_only(); }},
      {"item chosen", [&] { SendMessageW(Hwnd(combo), CB_SETCURSEL, 1, 0); },
       [&] { return combo.item_index() == 1 && combo_changes == 1; }},
      {"scrolled", [&] { SetScrollPos(Hwnd(bar), SB_CTL, 4, TRUE); },
       [&] { return bar.position() == 4 && bar_changes == 1; }},
      {"tab chosen", [&] { TabCtrl_SetCurSel(Hwnd(pages), 1); },
       [&] { return pages.active_page() == 1 && (Style(Hwnd(sheet2)) & WS_VISIBLE) && !(Style(Hwnd(sheet1)) & WS_VISIBLE); }},
      {"control hidden", [&] { ShowWindow(Hwnd(button), SW_HIDE); }, [&] { return !button.visible(); }},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_TRUE(c.followed()) << c.what;
  }
}

TEST_F(BackendTest, ProgramsCallsActOnTheWindowWhateverTheCoreBelieved) {
  // Shown by someone else, then minimised: "show" brings it back.
  ShowWindow(Hwnd(form), SW_SHOWNOACTIVATE);
  ShowWindow(Hwnd(form), SW_MINIMIZE);
  form.Show();
  EXPECT_TRUE(IsWindowVisible(Hwnd(form)));
  EXPECT_FALSE(IsIconic(Hwnd(form)));
  // Shown by someone else while the core thought it hidden: "hide" hides it.
  ShowWindow(Hwnd(form), SW_HIDE);
  ShowWindow(Hwnd(form), SW_SHOWNOACTIVATE);
  form.Hide();
  EXPECT_FALSE(IsWindowVisible(Hwnd(form)));

  // Setters after the window exists.
  edit.SetReadOnly(true);
  EXPECT_TRUE(Style(Hwnd(edit)) & ES_READONLY);
  edit.SetReadOnly(false);
  EXPECT_FALSE(Style(Hwnd(edit)) & ES_READONLY);
  // A hint given after creation becomes a tool of the form's tooltip, and goes
  // again when emptied.
  check.SetHint(L"Выбор активного монитора");
  const auto tools = [&] {
    HWND tip = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM lp) {
          wchar_t cls[64] = {};
          GetClassNameW(h, cls, 64);
          if (_wcsicmp(cls, TOOLTIPS_CLASSW) == 0) *reinterpret_cast<HWND*>(lp) = h;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&tip));
    return tip ? SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0) : -1;
  };
  EXPECT_EQ(tools(), 1);
  check.SetHint(L"");
  EXPECT_EQ(tools(), 0);

  form.SetFont(L"Arial", 20);
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Hwnd(check), WM_GETFONT, 0, 0)), sizeof(font), &font);
  EXPECT_EQ(font.lfHeight, -ToDevice(20));
}

TEST(Win32LabelTest, GrowsToItsTextSoNoLetterIsCut) {
  TestBackend backend;
  Application app(backend);
  Form form(app, "Form", L"TZxLabelForm");
  Label label(&form, "Label");
  form.SetClientSize(300, 100);
  label.SetBounds({8, 8, 40, 16});
  label.SetCaption(L"Эмуляция правой  кнопки мыши");
  form.Create();
  const auto fits = [&] {
    HWND h = Hwnd(label);
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(h, WM_GETFONT, 0, 0)));
    SIZE extent{};
    const std::wstring text = Text(h);
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    RECT r{};
    GetWindowRect(h, &r);
    return r.right - r.left >= extent.cx && extent.cx > ToDevice(40);
  };
  EXPECT_TRUE(fits()) << "at creation";
  label.SetCaption(L"Юстировка тач скрина, длиннее прежнего");
  EXPECT_TRUE(fits()) << "after a new caption";
  form.SetFont(L"Arial", 26);
  EXPECT_TRUE(fits()) << "after a larger font";
}

TEST_F(BackendTest, FontHasCyrillicLettersWhereverArialIsMissing) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Hwnd(check), WM_GETFONT, 0, 0)), sizeof(font), &font);
  HDC dc = GetDC(Hwnd(check));
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Hwnd(check), WM_GETFONT, 0, 0)));
  // The glyph of a Cyrillic letter is a real one, not the font's missing-glyph box.
  WORD glyphs[2] = {};
  GetGlyphIndicesW(dc, L"Жж", 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  SelectObject(dc, old);
  ReleaseDC(Hwnd(check), dc);
  EXPECT_NE(glyphs[0], 0xFFFF) << "face " << std::string(face, face + wcslen(face));
  EXPECT_NE(glyphs[1], 0xFFFF);
  EXPECT_EQ(font.lfHeight, -ToDevice(13));
}

// Real key presses, as a keyboard gives them, to the shown form.
void Press(std::initializer_list<BYTE> keys) {
  for (BYTE k : keys) keybd_event(k, 0, 0, 0);
  for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) keybd_event(*it, 0, KEYEVENTF_KEYUP, 0);
}

TEST_F(BackendTest, KeyboardMovesThroughTabsAndControlsAndPressesWhatIsFocused) {
  form.Show();
  SetForegroundWindow(Hwnd(form));
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };
  std::vector<std::pair<std::uint16_t, bool>> previewed;
  form.OnKeyDown = [&](std::uint16_t& key, ShiftState shift) { previewed.emplace_back(key, shift.alt); };
  check.SetFocus();
  ASSERT_TRUE(PumpUntil(backend, [&] { return FocusedControl() == &check; })) << "the system gave no focus";

  Press({VK_SPACE});
  EXPECT_TRUE(PumpUntil(backend, [&] { return check.checked(); })) << "Space ticks the check box";
  // Tab goes to the next tab stop (the unchecked radio buttons are passed
  // over as in a dialog).
  Press({VK_TAB});
  EXPECT_TRUE(PumpUntil(backend, [&] { return FocusedControl() == &edit; }))
      << "Tab went to " << (FocusedControl() ? FocusedControl()->name() : "nothing");
  Press({VK_SHIFT, VK_TAB});
  EXPECT_TRUE(PumpUntil(backend, [&] { return FocusedControl() == &check; })) << "Shift+Tab";
  Press({VK_CONTROL, VK_TAB});
  EXPECT_TRUE(PumpUntil(backend, [&] { return pages.active_page() == 1; })) << "Ctrl+Tab";
  EXPECT_TRUE(Style(Hwnd(sheet2)) & WS_VISIBLE);
  EXPECT_NE(FocusedControl(), &check) << "the focus stayed on a hidden sheet";
  Press({VK_CONTROL, VK_SHIFT, VK_TAB});
  EXPECT_TRUE(PumpUntil(backend, [&] { return pages.active_page() == 0; })) << "Ctrl+Shift+Tab";
  button.SetFocus();
  ASSERT_TRUE(PumpUntil(backend, [&] { return FocusedControl() == &button; }));
  Press({VK_RETURN});
  EXPECT_TRUE(PumpUntil(backend, [&] { return clicks == 1; })) << "Enter presses the focused button";

  // Enter and Escape in an edit press no button: Escape may be a binding's key.
  edit.SetFocus();
  ASSERT_TRUE(PumpUntil(backend, [&] { return FocusedControl() == &edit; }));
  int closes = 0;
  button.OnClick = [&] { ++closes; };
  previewed.clear();
  Press({VK_ESCAPE});
  Press({VK_RETURN});
  EXPECT_TRUE(PumpUntil(backend, [&] { return previewed.size() == 2; }));
  backend.ProcessMessages();
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(form.visible());

  // Alt combinations come as system keys and are previewed all the same.
  const auto alt_previewed = [&](BYTE key) {
    previewed.clear();
    Press({VK_MENU, key});
    return PumpUntil(backend, [&] {
      return std::find(previewed.begin(), previewed.end(), std::make_pair(std::uint16_t{key}, true)) !=
             previewed.end();
    });
  };
  EXPECT_TRUE(alt_previewed(VK_DOWN)) << "Alt+Down was not previewed";

  // Alt+F4 in a window without a close box is a key like the others: it is
  // previewed, and it neither closes the window nor ends the program.
  int closed = 0;
  form.OnClose = [&] { ++closed; };
  EXPECT_TRUE(alt_previewed(VK_F4)) << "Alt+F4 was not previewed";
  backend.ProcessMessages();
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(form.visible());
  EXPECT_TRUE(IsWindowVisible(Hwnd(form)));
}

TEST_F(BackendTest, FocusIsTheSystemsAtOnce) {
  form.Show();
  SetForegroundWindow(Hwnd(form));
  // Given by the system: the core knows before any message is dispatched.
  ::SetFocus(Hwnd(edit));
  EXPECT_EQ(FocusedControl(), &edit);
  // Taken away by disabling, as the system does.
  edit.SetEnabled(false);
  EXPECT_NE(FocusedControl(), &edit);
  EXPECT_NE(GetFocus(), Hwnd(edit));
  edit.SetEnabled(true);
  // Hidden window: whatever had the focus, it is not the core's any longer
  // once the system says so.
  ::SetFocus(Hwnd(edit));
  form.Hide();
  backend.ProcessMessages();
  EXPECT_EQ(FocusedControl() == &edit, GetFocus() == Hwnd(edit));
}

TEST(Win32HandOverTest, RunsTheTaskOnTheMainThreadAndReturnsAfterIt) {
  TestBackend backend;
  const DWORD main_thread = GetCurrentThreadId();
  std::atomic<DWORD> ran_on{0};
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    backend.RunOnMainThread([&] { ran_on = GetCurrentThreadId(); });
    returned = true;
  });
  EXPECT_TRUE(PumpUntil(backend, [&] { return returned.load(); }));
  worker.join();
  EXPECT_EQ(ran_on.load(), main_thread);
}

TEST(Win32HandOverTest, CancelReleasesAWaitingWorkerWithoutRunningItsTask) {
  TestBackend backend;
  std::atomic<bool> ran{false};
  std::thread worker([&] { backend.RunOnMainThread([&] { ran = true; }); });
  // Cancel before the main thread ever looks at its queue.
  MSG wake;
  ASSERT_TRUE(zx::test::Eventually(
      [&] { return PeekMessageW(&wake, backend.utility(), kMsgHandOver, kMsgHandOver, PM_NOREMOVE) != 0; }));
  backend.CancelMainThreadCalls();
  worker.join();
  backend.ProcessMessages();  // the stale wake-up finds nothing
  EXPECT_FALSE(ran);
  // Later calls return at once.
  std::thread late([&] { backend.RunOnMainThread([&] { ran = true; }); });
  late.join();
  EXPECT_FALSE(ran);
}

TEST(Win32HandOverTest, CancelDuringTheTaskStillWaitsForItsEnd) {
  TestBackend backend;
  std::atomic<bool> finished{false};
  std::atomic<bool> saw_finished{false};
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    backend.RunOnMainThread([&] {
      backend.CancelMainThreadCalls();
      // Time for a worker that wrongly left already to be seen leaving.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finished = true;
    });
    saw_finished = finished.load();
    returned = true;
  });
  EXPECT_TRUE(PumpUntil(backend, [&] { return returned.load(); }));
  worker.join();
  EXPECT_TRUE(saw_finished);
}

TEST(Win32TimerTest, EnabledTimerFiresThroughTheLoopAndItsErrorsAreReported) {
  TestBackend backend;
  Application app(backend);
  Timer timer(app, "T");
  int fired = 0;
  timer.OnTimer = [&] {
    if (++fired == 2) throw std::runtime_error("timer");
  };
  timer.SetInterval(10);
  timer.SetEnabled(true);
  ASSERT_TRUE(PumpUntil(backend, [&] { return fired >= 2; }));
  timer.SetEnabled(false);
  EXPECT_EQ(backend.errors, std::vector<std::wstring>{L"|timer."});
}

// The display area of a tab control, in screen coordinates.
RECT DisplayArea(HWND tab) {
  RECT rc;
  GetClientRect(tab, &rc);
  TabCtrl_AdjustRect(tab, FALSE, &rc);
  MapWindowPoints(tab, nullptr, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

// Long captions on a narrow tab control take several rows, which leave the
// sheets less room than the layout gave them.
TEST(Win32TabFitTest, SheetControlsStayInsideTheDisplayAreaAndAFittingLayoutKeepsItsSize) {
  struct Case {
    const char* what;
    int ok_top;  // of the button near the sheet's bottom
    bool grows;
  };
  const Case cases[] = {{"fits", 120, false}, {"too low for the tab rows", 240, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBackend backend;
    Application app(backend);
    Form form(app, "Form", L"TZxTabFitForm");
    PageControl pages(&form, "Pages");
    TabSheet sheets[] = {TabSheet(&pages, "S1"), TabSheet(&pages, "S2"), TabSheet(&pages, "S3"),
                         TabSheet(&pages, "S4"), TabSheet(&pages, "S5")};
    Button ok(&sheets[1], "Ok");
    Button close(&form, "Close");
    Label left(&form, "Left");  // beside the tab control: stays where it is
    form.SetClientSize(319, 378);
    pages.SetBounds({8, 8, 305, 329});
    const wchar_t* captions[] = {L"Назначение кнопок", L"Настройка Touch Screen", L"О программе",
                                 L"Назначение кнопок CD", L"Выбор устройства"};
    for (int i = 0; i < 5; ++i) sheets[i].SetCaption(captions[i]);
    pages.SetActivePage(1);
    ok.SetBounds({120, c.ok_top, 75, 25});
    close.SetBounds({128, 352, 75, 25});
    left.SetBounds({0, 100, 6, 16});
    form.Create();
    ASSERT_GE(TabCtrl_GetRowCount(Hwnd(pages)), 2);

    const auto ok_inside = [&] {
      const RECT area = DisplayArea(Hwnd(pages));
      RECT r;
      GetWindowRect(Hwnd(ok), &r);
      return r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
    };
    const auto client_height = [&] {
      RECT rc;
      GetClientRect(Hwnd(form), &rc);
      return rc.bottom;
    };
    EXPECT_TRUE(ok_inside());
    EXPECT_EQ(form.client_height() > 378, c.grows);
    // The core holds what the windows show, in its own units.
    const int grown = form.client_height() - 378;
    EXPECT_EQ(pages.bounds(), (Rect{8, 8, 305, 329 + grown}));
    EXPECT_EQ(close.bounds(), (Rect{128, 352 + grown, 75, 25}));
    EXPECT_EQ(left.bounds().top, 100);
    EXPECT_EQ(client_height(), ToDevice(form.client_height()));
    RECT tab, button;
    GetWindowRect(Hwnd(pages), &tab);
    GetWindowRect(Hwnd(close), &button);
    EXPECT_NEAR(button.top - tab.bottom, ToDevice(352 - (8 + 329)), 1) << "the gap below the tabs";

    // A larger font brings more tab rows.
    form.SetFont(L"Arial", 16);
    EXPECT_TRUE(ok_inside()) << "after a larger font";
    EXPECT_EQ(client_height(), ToDevice(form.client_height()));
  }
}

// Wine 8 applies its own "Light" theme in a fresh prefix, so this runs there
// too; with the classic look there is nothing to see.
TEST(Win32ThemeTest, SheetAndTheLabelsOnItShowTheThemesTabBody) {
  if (!IsAppThemed()) GTEST_SKIP() << "no visual styles in this session";
  TestBackend backend;
  Application app(backend);
  Form form(app, "Themed", L"TZxThemeTestForm");
  PageControl pages(&form, "Pages");
  TabSheet sheet(&pages, "Sheet");
  Label label(&sheet, "Label");
  form.SetClientSize(300, 240);
  pages.SetBounds({8, 8, 280, 220});
  sheet.SetCaption(L"Вкладка");
  label.SetBounds({40, 60, 120, 40});
  label.SetCaption(L" ");
  form.Create();
  form.Show();
  UpdateWindow(Hwnd(form));
  backend.ProcessMessages();

  HWND sheet_hwnd = Hwnd(sheet);

  RECT rc;
  GetClientRect(sheet_hwnd, &rc);
  HTHEME theme = OpenThemeData(sheet_hwnd, L"TAB");
  ASSERT_NE(theme, nullptr);
  HDC screen = GetDC(sheet_hwnd);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  DrawThemeBackground(theme, memory, TABP_BODY, 0, &rc, nullptr);
  CloseThemeData(theme);

  // A point of the bare sheet and one inside the label, in sheet coordinates.
  RECT inside;
  GetWindowRect(Hwnd(label), &inside);
  MapWindowPoints(nullptr, sheet_hwnd, reinterpret_cast<POINT*>(&inside), 2);
  const POINT points[] = {{rc.right / 2, rc.bottom - 20}, {inside.right - 6, inside.bottom - 6}};
  for (const POINT& p : points) {
    SCOPED_TRACE(::testing::Message() << "at " << p.x << "," << p.y);
    EXPECT_EQ(GetPixel(screen, p.x, p.y), GetPixel(memory, p.x, p.y));
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(sheet_hwnd, screen);
}

}  // namespace
}  // namespace fw::win32
