// The one seam between the window manager and a display. Everything above it (the window
// manager, GDI, controls) is shared by every backend; a backend only moves pixels and events.
// Coordinates are screen pixels; a surface's position is the top-left corner of its pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace backend {

using SurfaceId = uint32_t;  // 0 is no surface

enum class SurfaceKind {
    Normal,  // a top-level window with the system's frame and caption around it
    Dialog,  // a top-level window owned by another surface, kept above it
    Popup,   // borderless, above its owner: menus and drop-down lists
};

struct SurfaceDesc {
    SurfaceKind kind = SurfaceKind::Normal;
    SurfaceId owner = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::string title;  // UTF-8
    // Of a dialog: whether the user may resize it by its frame. A normal window always may.
    bool resizable = false;
    // Of a popup: the list of a drop-down box rather than a menu.
    bool list = false;
};

// A rectangle in surface pixels: [x, x + width) by [y, y + height).
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Mouse buttons as bits of Event::buttons and values of Event::button.
enum Button : int { BUTTON_LEFT = 1, BUTTON_RIGHT = 2, BUTTON_MIDDLE = 4 };

struct Event {
    enum Type {
        None,
        PointerMove,  // x, y (surface pixels), buttons held
        ButtonDown,   // x, y, button
        ButtonUp,     // x, y, button
        Wheel,        // x, y, wheel: +120 per notch away from the user
        KeyDown,      // vk: a Win32 virtual-key code; repeat: auto-repeated
        KeyUp,        // vk
        Text,         // text: UTF-8 typed by the user, or committed by the input method
        // text: what the input method is composing, UTF-8, not yet typed; x: the cursor in it,
        // in characters. Empty text: the composition ended without any (committed text comes
        // as Text).
        Composition,
        FocusIn,
        FocusOut,
        Resize,        // width, height: the surface's new pixel size, set by the user or the system
        Moved,         // x, y: the surface's new screen position
        CloseRequest,  // the close box or the system's close action
        Expose,        // the surface must be presented again in full
        DropFiles,     // x, y, files: UTF-8 paths dropped on the surface
        Wakeup,        // one of the extra file descriptors is readable (surface is 0)
        PointerLeave,  // the pointer has left the surface
        Minimized,     // the user or the system has minimised the surface
        Restored,      // a minimised surface is shown again, at the size it had
        Quit,          // the system asks the program to end (SIGTERM, SIGINT; surface is 0)
    };
    Type type = None;
    SurfaceId surface = 0;
    int x = 0, y = 0;
    int width = 0, height = 0;
    int button = 0;
    int buttons = 0;
    int wheel = 0;
    int vk = 0;
    bool repeat = false;
    std::string text;
    std::vector<std::string> files;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Connects to the display; false with a one-line reason in *error when there is none.
    virtual bool Init(std::string* error) = 0;
    // Releases every surface and the display connection.
    virtual void Shutdown() = 0;
    // Creates a hidden surface; returns 0 on failure.
    virtual SurfaceId CreateSurface(const SurfaceDesc& desc) = 0;
    // Destroys a surface; an unknown id is ignored.
    virtual void DestroySurface(SurfaceId id) = 0;
    // Moves and resizes a surface in screen pixels.
    virtual void MoveSurface(SurfaceId id, int x, int y, int width, int height) = 0;
    // Shows or hides a surface.
    virtual void ShowSurface(SurfaceId id, bool show) = 0;
    // Sets the system caption of a surface (UTF-8).
    virtual void SetTitle(SurfaceId id, const std::string& title) = 0;
    // Sets the surface's icon from 32-bit ARGB pixels (alpha in the top byte), rows top-down.
    virtual void SetIcon(SurfaceId id, const uint32_t* argb, int width, int height) = 0;
    // Presents a frame: pixels are 0x00RRGGBB, rows top-down, stride in pixels; only the dirty
    // rectangles need to reach the screen. The frame has the surface's current size. Pixels in
    // the surface's memory (SurfaceMemory) are shown where they lie, without a copy.
    virtual void Present(SurfaceId id, const uint32_t* pixels, int width, int height, int stride,
                         const std::vector<Rect>& dirty) = 0;
    // Moves the pixels shown in `area` by (dx, dy) before the next Present; false: present them.
    virtual bool CopyArea(SurfaceId, const Rect& /*area*/, int /*dx*/, int /*dy*/) { return false; }
    // The surface's pixel memory, for a frame composed in place: 0x00RRGGBB, rows top-down, at
    // least width x height pixels, *stride in pixels; its contents are whatever was last
    // presented from it, or undefined when it is new. Null when the backend has no such memory
    // of that size. It stays valid until the next call for the surface or its destruction;
    // after a Resize event of the surface it may no longer reach the screen until asked for
    // again.
    virtual uint32_t* SurfaceMemory(SurfaceId id, int width, int height, int* stride) = 0;
    // Sets the pointer's image from 32-bit ARGB pixels and a hotspot; null pixels mean the
    // system arrow.
    virtual void SetCursor(const uint32_t* argb, int width, int height, int hotX, int hotY) = 0;
    // Raises a surface above the others and gives it the keyboard focus.
    virtual void Raise(SurfaceId id) = 0;
    // Says whether a surface takes the user's input; the dialogs it owns are modal while it
    // does not.
    virtual void EnableSurface(SurfaceId id, bool enabled) = 0;
    // Size of the screen in pixels.
    virtual void ScreenSize(int* width, int* height) = 0;
    // Where a popup (a menu, a drop-down list) of this owner can be seen, in screen pixels:
    // the whole screen where popups are windows of their own, the owner's top-level window
    // where the backend draws them into it.
    virtual Rect PopupArea(SurfaceId owner) = 0;
    // Pointer position in screen pixels.
    virtual void PointerPosition(int* x, int* y) = 0;
    // Starts or stops delivering Text events for typed characters.
    virtual void EnableTextInput(bool enable) = 0;
    // True when the display is a desktop session's, whose own services (its file chooser)
    // may stand in for the layer's; a display in memory never is.
    virtual bool OffersDesktopServices() = 0;
    // Places the input method's own windows (its candidates) by a rectangle of the surface,
    // in surface pixels: the caret of the control that takes the text.
    virtual void SetTextInputArea(SurfaceId id, const Rect& area) = 0;
    // Puts UTF-8 text on the display's clipboard; false when the display has none.
    virtual bool SetClipboardText(const std::string& text) = 0;
    // Reads UTF-8 text from the display's clipboard; false when it has none or holds no text.
    virtual bool GetClipboardText(std::string* text) = 0;
    // Waits up to timeoutMs (negative: without limit) for the next event. Returns false when
    // the time ran out. A readable descriptor of extraFds yields a Wakeup event.
    virtual bool WaitEvent(Event* event, int timeoutMs, const std::vector<int>& extraFds) = 0;
    // Milliseconds since an arbitrary start; the clock every time-out is measured on.
    virtual uint32_t Ticks() = 0;
};

// The backend in use. The bootstrap (platform/backend/bootstrap.cpp) or a test selects it
// before the program's entry point runs.
Backend* Current();
void Select(Backend* backend);

}  // namespace backend
