// A private X server and the real program under it, for the end-to-end tests and the start-up
// benchmark: starts Xvfb on a display of its own, starts the program, finds its windows, reads
// their pixels and drives them like a user. Every call is safe on a session that did not come
// up; it then finds nothing and waits for nothing.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/processes.h"
#include "tests/support/xvfb.h"

namespace e2e {

struct WindowInfo {
    unsigned long id = 0;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;  // screen position and size
    bool mapped = false;
    bool overrideRedirect = false;  // placed by the program itself, past any window manager
};

// Pixels of a window, 0x00RRGGBB, rows top-down.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[(size_t)y * width + x]; }
    bool SavePng(const std::string& path) const;
};

class XSession {
public:
    XSession(int width = 1024, int height = 768);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool Ok() const { return display_ != nullptr; }
    // Starts the desktop's window manager (openbox) on the session and waits until it has
    // taken the screen; false with the reason in Error(). It is stopped with the session.
    bool StartWindowManager();
    // Why the session did not come up, in one line; empty when it did.
    const std::string& Error() const { return error_; }
    const std::string& DisplayName() const { return server_.Display(); }

    // Starts a program with the session's DISPLAY; returns its pid, or -1 with the reason in
    // Error().
    pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
                const support::SpawnOptions& options = {});
    // Waits for a process this session started to end; returns its exit code, or -1 on a
    // time-out (the process is then killed) or a signal. Any other pid is refused with -1 and
    // nothing is signalled.
    int WaitExit(pid_t pid, int timeoutMs);

    // The top-level windows whose title starts with the prefix; under a window manager, the
    // program's windows inside its frames.
    std::vector<WindowInfo> FindWindows(const std::string& titlePrefix);
    // The window that has the keyboard focus: its id, 0 for none, 1 for the pointer's window.
    unsigned long FocusedWindow();
    // Waits until the window has the keyboard focus; false on a time-out.
    bool WaitFocus(const WindowInfo& window, int timeoutMs);
    // The names of the atoms in a property of a window (_NET_WM_WINDOW_TYPE, _NET_WM_STATE).
    std::vector<std::string> AtomNames(const WindowInfo& window, const std::string& property);
    // The window a property names (WM_TRANSIENT_FOR), 0 when it is missing.
    unsigned long WindowNamed(const WindowInfo& window, const std::string& property);
    // The group leader of the window's WM_HINTS, 0 when it names none.
    unsigned long GroupLeader(const WindowInfo& window);
    // The 32-bit values of a property, as many as it holds.
    std::vector<long> Values(const WindowInfo& window, const std::string& property);
    // Waits until such a window is mapped; false on a time-out.
    bool WaitWindow(const std::string& titlePrefix, int timeoutMs, WindowInfo* found);
    bool Refresh(WindowInfo* window);
    Shot Capture(const WindowInfo& window);
    // The whole screen, with the popups (menus) that stand apart from their owner's window.
    Shot CaptureScreen();
    // Waits until the pixel at (x, y) of the window has the colour; false on a time-out.
    bool WaitPixel(const WindowInfo& window, int x, int y, uint32_t rgb, int timeoutMs);

    // Input as a user gives it, through the X test extension (xdotool).
    // Moves the pointer over a window position; unless a window has been given the focus, the
    // keys go to the window under the pointer.
    void MovePointer(const WindowInfo& window, int x, int y);
    // button is X's number: 1 left, 3 right.
    void Click(const WindowInfo& window, int x, int y, int button = 1);
    // Presses the left button at the first point, moves through the others and releases it at
    // the last; points are window pixels.
    void Drag(const WindowInfo& window, const std::vector<std::pair<int, int>>& points);
    // Presses and releases keys, named as xdotool names them ("space", "ctrl+z").
    void Key(const std::string& keys);
    // Gives a window the keyboard focus, as a window manager does when it is clicked.
    void Focus(const WindowInfo& window);
    // Takes the keyboard focus from every window.
    void Unfocus();
    // Types text as key presses, one character after another.
    void Type(const std::string& text);
    void Resize(const WindowInfo& window, int width, int height);
    // Ends the X server as a user's session ends, with the programs still on it; the session
    // then finds nothing and drives nothing.
    void StopServer();
    // Asks the window to close as the close box does (WM_DELETE_WINDOW).
    void RequestClose(const WindowInfo& window);
    void Sync();
    // Drops files on a window at a window pixel, as a file manager does through the XDND
    // protocol; false when the window does not take the drop or does not finish it in time.
    bool DropFiles(const WindowInfo& window, int x, int y, const std::vector<std::string>& paths);

private:
    std::vector<WindowInfo> FramedWindows(void* display, unsigned long frame, const std::string& titlePrefix,
                                          int depth);

    support::Xvfb server_;
    pid_t windowManager_ = -1;
    void* display_ = nullptr;
    std::string error_;
    std::vector<pid_t> programs_;  // started here and not yet waited for
};

// Milliseconds on a monotonic clock.
double NowMs();

}  // namespace e2e
