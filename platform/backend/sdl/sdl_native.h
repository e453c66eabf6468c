// What the backend needs from the native window system under SDL. Kept in a file of its own
// because the native headers define macros (None, Status, ...) that clash with the seam.
#pragma once

#include <string>

struct SDL_Window;
struct SDL_SysWMmsg;

namespace backend {

// The descriptor of the display connection the window lives on, -1 when the driver has none
// that can be waited on.
int NativeDisplayFd(SDL_Window* window);
// Watches the X connection: when the server goes away, the client library ends the process,
// and from then on NativeX11ConnectionLost is true, so that nothing on the way out waits for
// the server. Harmless where the driver is not X11.
void NativeX11WatchConnection();
bool NativeX11ConnectionLost();

// The X11 window id of the window; 0 on other drivers.
unsigned long NativeX11Window(SDL_Window* window);

// Sets the X11 WM_NAME of the window to a well-formed UTF-8 title, typed UTF8_STRING. SDL
// stores WM_NAME in the locale's encoding, which cannot hold every title; on other drivers
// this does nothing.
void NativeSetX11Name(SDL_Window* window, const char* title);

// Asks the window manager to activate the window (_NET_ACTIVE_WINDOW), which raises it and
// gives it the focus, on the user's behalf; on other drivers this does nothing.
void NativeX11Activate(SDL_Window* window);

// Copies the pixels of an X11 window in (x, y, width, height) to (x + dx, y + dy) on the
// server, through a graphics context made for the window at the first call and kept in *gc.
// The server reports parts it could not copy, hidden ones, as NativeX11Exposed events. False
// on other drivers.
bool NativeX11CopyArea(SDL_Window* window, void** gc, int x, int y, int width, int height, int dx, int dy);
// Frees a graphics context made by NativeX11CopyArea; null does nothing.
void NativeX11FreeGc(SDL_Window* window, void* gc);
// The X11 window whose pixels a copy could not take from where they were hidden, so that it
// must be presented again, for a system event of SDL's; 0 for any other event.
unsigned long NativeX11Exposed(const SDL_SysWMmsg* message);

// What a window is to the desktop's window manager.
enum class NativeRole {
    Normal,        // a main window
    Dialog,        // a dialog or message box, kept with the window that owns it
    PopupMenu,     // a menu
    DropDownMenu,  // the list of a drop-down box
};

// Tells the X11 window manager, before the window is first shown, what the window is: its
// type, the group it belongs to (the owner's, or its own when it has no owner), the window it
// is transient for (none when transientFor is null) and, for a dialog, that it cannot be
// minimised or maximised, nor resized unless `resizable`. Nothing on other drivers.
void NativeX11Describe(SDL_Window* window, NativeRole role, SDL_Window* owner, SDL_Window* transientFor,
                       bool resizable);

// Marks a dialog as modal for its owner (_NET_WM_STATE_MODAL) or not, shown or hidden.
void NativeX11SetModal(SDL_Window* window, bool modal);

// True when a window manager runs on the window's X display; false on other drivers.
bool NativeX11HasWindowManager(SDL_Window* window);

// True when the window has the X input focus.
bool NativeX11HasFocus(SDL_Window* window);

// Gives a shown window the keyboard as the program's own wish: the window manager is asked to
// activate it with the server's current time, so that its focus-stealing prevention can weigh
// the request; with no window manager the input focus is set directly. `manager` says whether
// one runs.
void NativeX11TakeFocus(SDL_Window* window, bool manager);

// Shows a popup window and leaves the keyboard focus where it was. On X11 without a window
// manager SDL gives the focus to every window it shows; a menu that took it would have the
// owner's held keys released and pressed again behind the user's back, and on closing would
// leave the focus with no window at all.
void NativeShowWithoutFocus(SDL_Window* window);

// What the X display says of its density: its resource database (where Xft.dpi lives) and
// the first screen's width in pixels and millimetres. Empty and zero on other drivers, or
// when the display cannot be reached.
struct NativeDensity {
    std::string resources;
    int widthPx = 0, widthMm = 0;
};
NativeDensity NativeX11Density();

}  // namespace backend
