// The registry of handle tags: every kind of object that the layer hands out a handle for has
// its tag here, so that no two parts of the layer can give out handles that look alike.
#pragma once

#include <cstdint>

namespace handles {

// The top byte of every handle. 0 is never a tag, so that no handle is a small number, and
// 0xFF is left out so that the small negative values Win32 gives meaning to (INVALID_HANDLE_VALUE,
// HWND_TOPMOST, ...) never name an object.
enum class Tag : uint8_t {
    // The window manager.
    Window = 0x01,
    Menu = 0x02,
    Accelerators = 0x03,
    Cursor = 0x04,        // cursors and icons alike, as HCURSOR and HICON are one type
    RemoteWindow = 0x05,  // a window of another process, reached through platform/ipc
    Drop = 0x06,          // files dropped on a window, until DragFinish

    // The common controls.
    ImageList = 0x08,

    // The kernel.
    File = 0x10,

    // GDI.
    Dc = 0x20,
    Bitmap = 0x21,
    Pen = 0x22,
    Brush = 0x23,
    Font = 0x24,
    Region = 0x25,
};

}  // namespace handles
