// The integer and handle types that our modules share, at the widths the 16-bit interfaces give them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#define VISTREL_EXPORT __attribute__((visibility("default")))

namespace vistrel {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using SHORT = std::int16_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using BOOL = int;

// Message parameters, results and user values are as wide as a pointer.
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
// A DWORD argument that may carry a routine, an instance or the address of a result.
using DWORD_PTR = std::uintptr_t;

// A 16-bit handle of one kind. Handles of different kinds do not convert into each other; value 0 is none.
template <class Kind>
class Handle {
public:
    constexpr Handle() = default;
    constexpr explicit Handle(WORD value) : value_(value) {}
    constexpr WORD value() const { return value_; }
    constexpr explicit operator bool() const { return value_ != 0; }
    friend constexpr bool operator==(Handle, Handle) = default;

private:
    WORD value_ = 0;
};

struct GlobalMemoryKind;
struct FileKind;
struct ModuleKind;
using HGLOBAL = Handle<GlobalMemoryKind>;
using HFILE = Handle<FileKind>;
using HINSTANCE = Handle<ModuleKind>;
using HMODULE = HINSTANCE;
using ATOM = WORD;

// Window-system and drawing handles.
struct WindowKind;
struct DeviceContextKind;
struct PenKind;
struct BrushKind;
struct FontKind;
struct BitmapKind;
struct RegionKind;
struct PaletteKind;
struct MenuKind;
struct CursorKind;
struct IconKind;
using HWND = Handle<WindowKind>;
using HDC = Handle<DeviceContextKind>;
using HPEN = Handle<PenKind>;
using HBRUSH = Handle<BrushKind>;
using HFONT = Handle<FontKind>;
using HBITMAP = Handle<BitmapKind>;
using HRGN = Handle<RegionKind>;
using HPALETTE = Handle<PaletteKind>;
using HMENU = Handle<MenuKind>;
using HCURSOR = Handle<CursorKind>;
using HICON = Handle<IconKind>;

inline constexpr HFILE HFILE_ERROR{};

}  // namespace vistrel

template <class Kind>
struct std::hash<vistrel::Handle<Kind>> {
    std::size_t operator()(vistrel::Handle<Kind> h) const noexcept { return h.value(); }
};
