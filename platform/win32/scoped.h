// Move-only owners of Win32 handles: each closes its handle exactly once, with
// the call that matches how it was obtained. Nothing in the Win32 code closes a
// handle by hand.
#pragma once

#include <windows.h>

#include <utility>

namespace zx::win {

// Traits: `Handle` type, `Invalid()` value, `Close(h)`.
template <typename Traits>
class Scoped {
 public:
  using Handle = typename Traits::Handle;

  Scoped() = default;
  explicit Scoped(Handle h) : h_(h) {}
  ~Scoped() { Reset(); }
  Scoped(Scoped&& other) noexcept : h_(other.Take()) {}
  Scoped& operator=(Scoped&& other) noexcept {
    if (this != &other) Reset(other.Take());
    return *this;
  }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;

  Handle get() const { return h_; }
  explicit operator bool() const { return h_ != Traits::Invalid(); }
  // Gives up ownership without closing.
  Handle Take() { return std::exchange(h_, Traits::Invalid()); }
  void Reset(Handle h = Traits::Invalid()) {
    Handle old = std::exchange(h_, h);
    if (old != Traits::Invalid()) Traits::Close(old);
  }

 private:
  Handle h_ = Traits::Invalid();
};

struct WindowTraits {
  using Handle = HWND;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { DestroyWindow(h); }
};
struct IconTraits {
  using Handle = HICON;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { DestroyIcon(h); }
};
template <typename T>
struct GdiTraits {
  using Handle = T;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { DeleteObject(h); }
};
struct KeyTraits {
  using Handle = HKEY;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { RegCloseKey(h); }
};
struct ModuleTraits {
  using Handle = HMODULE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { FreeLibrary(h); }
};
// Kernel objects that CreateMutex, CreateEvent and friends return (null on failure).
struct KernelTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { CloseHandle(h); }
};
struct MenuTraits {
  using Handle = HMENU;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { DestroyMenu(h); }
};

using ScopedWindow = Scoped<WindowTraits>;
using ScopedIcon = Scoped<IconTraits>;
using ScopedFont = Scoped<GdiTraits<HFONT>>;
using ScopedBrush = Scoped<GdiTraits<HBRUSH>>;
using ScopedPen = Scoped<GdiTraits<HPEN>>;
using ScopedBitmap = Scoped<GdiTraits<HBITMAP>>;
using ScopedKey = Scoped<KeyTraits>;
using ScopedModule = Scoped<ModuleTraits>;
using ScopedHandle = Scoped<KernelTraits>;
using ScopedMenu = Scoped<MenuTraits>;

}  // namespace zx::win
