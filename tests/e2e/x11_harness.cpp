/*
 * Runs tests against an X display through two channels: one Xlib connection that looks up windows,
 * reads pixels and sets focus or size, and xdotool processes that supply pointer and key input. A
 * null display_ marks a session that failed to start or was stopped, and the query methods test it
 * first. WindowInfo is a snapshot: the searches fill it through Refresh, and Capture and the
 * pointer methods then rely on its position and size, so it has to be refreshed after a window
 * moves or changes size. Waiting is done by polling against a NowMs deadline, not by reading X
 * events.
 */
#include "tests/e2e/x11_harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/stat.h>

#include "png/png_codec.h"
#include "tests/support/processes.h"
#include "tests/support/scratch.h"

namespace e2e {

namespace {

// The header keeps the connection as void* so that its users need no Xlib include; the cast back
// happens here.
Display* Dpy(void* display)
{
    return static_cast<Display*>(display);
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A window can go away between being listed and being asked about; that is an answer, not a
// reason to end the process as Xlib's default handler does.
int IgnoreXError(Display*, XErrorEvent*)
{
    // Xlib ignores this value. The failed request still shows in the call that made it, as a zero
    // or non-Success result, which is why the callers test those results.
    return 0;
}

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME only when the first gives no
// data. A window that has neither, or has gone away, yields an empty title, which the searches
// take as the sign of a possible frame.
std::string WindowTitle(Display* display, Window window)
{
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    // The length is counted in 32-bit units, so 1024 reads at most 4096 bytes of title.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

}  // namespace

// The steady clock does not jump when the system time is set, so a deadline computed from it keeps
// its length.
double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool Shot::SavePng(const std::string& path) const
{
    // Rows are packed without padding, so the row step passed last is the width itself.
    return pngcodec::SaveFile(path, pixels.data(), width, height, static_cast<size_t>(width));
}

XSession::XSession(int width, int height)
{
    // The program shows its own file dialogs, which the tests drive, and never a desktop's
    // chooser that a session bus on the test machine might offer.
    setenv("ZANSO_FILE_PORTAL", "0", 1);
    // On this failure, as on the next, display_ stays null, and that is what Ok() reports.
    if (!server_.Start(width, height, &error_)) {
        return;
    }
    display_ = XOpenDisplay(server_.Display().c_str());
    if (display_ == nullptr) {
        error_ = "Xvfb came up on " + server_.Display() + " but does not take a connection";
        server_.Stop();
        return;
    }
    // The handler belongs to the whole process, not to this connection, so it also covers other
    // Xlib connections the test process opens.
    XSetErrorHandler(IgnoreXError);
}

XSession::~XSession()
{
    // Programs end before the window manager and the connection. Only pids still in the list are
    // stopped; WaitExit has taken out those it waited for.
    for (pid_t pid : programs_) {
        support::Stop(pid, 2000);
    }
    if (windowManager_ > 0) {
        support::Stop(windowManager_, 2000);
    }
    if (display_ != nullptr) {
        XCloseDisplay(Dpy(display_));
    }
}

// Leaves programs_ alone, so programs that outlive their display are still stopped by the
// destructor.
void XSession::StopServer()
{
    if (windowManager_ > 0) {
        support::Stop(windowManager_, 2000);
        windowManager_ = -1;
    }
    // The connection closes while the server still runs. Xlib treats a lost connection as fatal
    // and ends the process, and IgnoreXError does not cover that case.
    if (display_ != nullptr) {
        XCloseDisplay(Dpy(display_));
        display_ = nullptr;
    }
    server_.Stop();
}

bool XSession::StartWindowManager()
{
    Display* display = Dpy(display_);
    // A repeated call starts no second window manager: it returns true when one is already
    // recorded, and false when there is no display.
    if (display == nullptr || windowManager_ > 0) {
        return display != nullptr;
    }
    // The window manager runs with the settings Debian installs; nothing of the user's is
    // read. env replaces itself with openbox, so the pid is the window manager's.
    std::string home = support::ProcessScratch().Path("wm-config");
    mkdir(home.c_str(), 0700);
    windowManager_ = support::Spawn("env", {"XDG_CONFIG_HOME=" + home, "openbox", "--sm-disable"}, &error_,
                                    support::SpawnOptions{true, true});
    if (windowManager_ <= 0) {
        error_ = "openbox did not start: " + error_;
        return false;
    }
    // It has taken the screen once it names its check window on the root.
    WindowInfo root;
    // The id is enough here, because the property readers use no other field.
    root.id = DefaultRootWindow(display);
    double deadline = NowMs() + 10000;
    while (NowMs() < deadline) {
        if (WindowNamed(root, "_NET_SUPPORTING_WM_CHECK") != 0) {
            return true;
        }
        support::Ending ending;
        // An early exit is noticed here, so the caller need not sit out the full 10 s. Resetting
        // the pid keeps StopServer and the destructor from stopping a process that has already
        // ended.
        if (support::Ended(windowManager_, &ending)) {
            windowManager_ = -1;
            error_ = "openbox ended at start";
            return false;
        }
        SleepMs(20);
    }
    error_ = "openbox did not take the screen within 10 s";
    return false;
}

pid_t XSession::Spawn(const std::string& program, const std::vector<std::string>& args,
                      const support::SpawnOptions& options)
{
    if (display_ == nullptr) {
        return -1;
    }
    pid_t pid = support::Spawn(program, args, &error_, options);
    // Only a real pid is recorded; a failed start leaves nothing for the destructor to stop.
    if (pid > 0) {
        programs_.push_back(pid);
    }
    return pid;
}

int XSession::WaitExit(pid_t pid, int timeoutMs)
{
    auto known = std::find(programs_.begin(), programs_.end(), pid);
    if (pid <= 0 || known == programs_.end()) {
        return -1;
    }
    // The pid leaves the list before the wait. Once a process has been waited for, the system may
    // give its number to another, and the destructor must not stop that one.
    programs_.erase(known);
    return support::WaitExit(pid, timeoutMs);
}

// Looks at the root's direct children and, below untitled ones, up to two levels further. Titles
// and geometry are read one window at a time, so the result is not a single instant of the screen.
std::vector<WindowInfo> XSession::FindWindows(const std::string& titlePrefix)
{
    std::vector<WindowInfo> found;
    Display* display = Dpy(display_);
    if (display == nullptr) {
        return found;
    }
    Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) {
        return found;
    }
    for (unsigned int i = 0; i < count; i++) {
        std::string title = WindowTitle(display, children[i]);
        if (title.empty()) {
            // A window manager's frame holds the program's window a level or two down.
            for (const WindowInfo& inner : FramedWindows(display, children[i], titlePrefix, 2)) {
                found.push_back(inner);
            }
        }
        // compare clamps the length to the title, so a title shorter than the prefix simply does
        // not match: "Ma" fails against "Map", while "Map - a" passes. An empty prefix matches any
        // title.
        if (title.compare(0, titlePrefix.size(), titlePrefix) != 0) {
            continue;
        }
        WindowInfo info;
        info.id = children[i];
        // A window destroyed since the tree was read fails here and is left out.
        if (Refresh(&info)) {
            found.push_back(info);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// Searches below one frame, going down only through untitled windows; a titled window ends its
// branch whether it matches or not. With depth 2 it checks the frame's children, then with depth 1
// their children, and depth 0 returns at once.
std::vector<WindowInfo> XSession::FramedWindows(void* display, unsigned long frame,
                                                const std::string& titlePrefix, int depth)
{
    std::vector<WindowInfo> found;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (depth <= 0 || !XQueryTree(Dpy(display), frame, &root, &parent, &children, &count)) {
        return found;
    }
    for (unsigned int i = 0; i < count; i++) {
        std::string title = WindowTitle(Dpy(display), children[i]);
        if (!title.empty() && title.compare(0, titlePrefix.size(), titlePrefix) == 0) {
            WindowInfo info;
            info.id = children[i];
            if (Refresh(&info)) {
                found.push_back(info);
            }
        } else if (title.empty()) {
            for (const WindowInfo& inner : FramedWindows(display, children[i], titlePrefix, depth - 1)) {
                found.push_back(inner);
            }
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

unsigned long XSession::FocusedWindow()
{
    Display* display = Dpy(display_);
    if (display == nullptr) {
        return 0;
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

// Compares ids exactly, so focus on a child of the window does not count. The check comes before
// the sleep, so even a time-out of 0 looks once.
bool XSession::WaitFocus(const WindowInfo& window, int timeoutMs)
{
    double deadline = NowMs() + timeoutMs;
    do {
        if (window.id != 0 && FocusedWindow() == window.id) {
            return true;
        }
        SleepMs(5);
    } while (NowMs() < deadline);
    return false;
}

std::vector<long> XSession::Values(const WindowInfo& window, const std::string& property)
{
    std::vector<long> values;
    Display* display = Dpy(display_);
    if (display == nullptr || window.id == 0) {
        return values;
    }
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Reads at most 256 values, and leaves the property in place because the delete argument is
    // False.
    if (XGetWindowProperty(display, window.id, XInternAtom(display, property.c_str(), False), 0, 256, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            // Xlib hands out 32-bit properties as an array of long, even where long has 64 bits,
            // so reading them as 32-bit integers would split the values. Other formats return an
            // empty list.
            const long* longs = reinterpret_cast<const long*>(data);
            values.assign(longs, longs + count);
        }
        XFree(data);
    }
    return values;
}

std::vector<std::string> XSession::AtomNames(const WindowInfo& window, const std::string& property)
{
    std::vector<std::string> names;
    for (long atom : Values(window, property)) {
        // A value that is not a valid atom gives null and is skipped, so the list can be shorter
        // than that of Values.
        if (char* name = XGetAtomName(Dpy(display_), static_cast<Atom>(atom))) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    return names;
}

unsigned long XSession::WindowNamed(const WindowInfo& window, const std::string& property)
{
    std::vector<long> values = Values(window, property);
    return values.empty() ? 0 : static_cast<unsigned long>(values[0]);
}

unsigned long XSession::GroupLeader(const WindowInfo& window)
{
    Display* display = Dpy(display_);
    if (display == nullptr || window.id == 0) {
        return 0;
    }
    unsigned long leader = 0;
    if (XWMHints* hints = XGetWMHints(display, window.id)) {
        // The window_group field means something only when its flag is set.
        if (hints->flags & WindowGroupHint) {
            leader = hints->window_group;
        }
        XFree(hints);
    }
    return leader;
}

// Fills everything but the id, which the caller must set first. When the window is gone it returns
// false and leaves the old fields as they were.
bool XSession::Refresh(WindowInfo* window)
{
    Display* display = Dpy(display_);
    XWindowAttributes attributes;
    if (display == nullptr || window->id == 0 || !XGetWindowAttributes(display, window->id, &attributes)) {
        return false;
    }
    Window child;
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // origin is translated to the root instead. A borderless window at (4, 24) inside a frame
    // whose origin is at (100, 50) gets (104, 74).
    XTranslateCoordinates(display, window->id, DefaultRootWindow(display), 0, 0, &window->x, &window->y,
                          &child);
    window->width = attributes.width;
    window->height = attributes.height;
    // IsViewable also requires all ancestors to be mapped, so a window inside an unmapped frame
    // counts as not mapped.
    window->mapped = attributes.map_state == IsViewable;
    window->overrideRedirect = attributes.override_redirect != 0;
    window->title = WindowTitle(display, window->id);
    return true;
}

// Takes the first mapped match and leaves *found untouched on a time-out.
bool XSession::WaitWindow(const std::string& titlePrefix, int timeoutMs, WindowInfo* found)
{
    if (display_ == nullptr) {
        return false;
    }
    double deadline = NowMs() + timeoutMs;
    do {
        for (const WindowInfo& window : FindWindows(titlePrefix)) {
            if (window.mapped) {
                *found = window;
                return true;
            }
        }
        SleepMs(2);
    } while (NowMs() < deadline);
    return false;
}

Shot XSession::Capture(const WindowInfo& window)
{
    Shot shot;
    Display* display = Dpy(display_);
    if (display == nullptr || window.id == 0) {
        return shot;
    }
    // The server refuses a rectangle that reaches outside the window or the screen, and a window
    // that is not viewable. A size kept from before the window shrank therefore gives an empty 0
    // by 0 Shot.
    XImage* image = XGetImage(display, window.id, 0, 0, window.width, window.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return shot;
    }
    shot.width = window.width;
    shot.height = window.height;
    shot.pixels.resize((size_t)shot.width * shot.height);
    for (int y = 0; y < shot.height; y++) {
        for (int x = 0; x < shot.width; x++) {
            // The mask clears the byte above the colour, which may hold padding or alpha. In a
            // shot 4 wide, pixel (1, 2) lands at index 2 * 4 + 1 = 9.
            shot.pixels[(size_t)y * shot.width + x] = (uint32_t)(XGetPixel(image, x, y) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return shot;
}

Shot XSession::CaptureScreen()
{
    Display* display = Dpy(display_);
    if (display == nullptr) {
        return Shot();
    }
    WindowInfo root;
    root.id = DefaultRootWindow(display);
    root.width = DisplayWidth(display, DefaultScreen(display));
    root.height = DisplayHeight(display, DefaultScreen(display));
    return Capture(root);
}

bool XSession::WaitPixel(const WindowInfo& window, int x, int y, uint32_t rgb, int timeoutMs)
{
    Display* display = Dpy(display_);
    if (display == nullptr || window.id == 0) {
        return false;
    }
    double deadline = NowMs() + timeoutMs;
    do {
        // Fetching a single pixel keeps the poll cheap. A failed read counts as not yet, so
        // waiting may begin before the window can be read. Since the pixel is masked, rgb must
        // have a zero top byte to match.
        XImage* image = XGetImage(display, window.id, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image != nullptr) {
            uint32_t pixel = (uint32_t)(XGetPixel(image, 0, 0) & 0xFFFFFF);
            XDestroyImage(image);
            if (pixel == rgb) {
                return true;
            }
        }
        SleepMs(1);
    } while (NowMs() < deadline);
    return false;
}

void XSession::Click(const WindowInfo& window, int x, int y, int button)
{
    // xdotool takes its display from the environment, so without a session the command could reach
    // some other display.
    if (display_ == nullptr) {
        return;
    }
    // Window pixels become screen pixels by adding the stored origin: x 40 in a window at 100
    // moves the pointer to 140. With --sync the click waits until the pointer has moved.
    std::string command = "xdotool mousemove --sync " + std::to_string(window.x + x) + " " +
                          std::to_string(window.y + y) + " click " + std::to_string(button);
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "e2e: '%s' failed\n", command.c_str());
    }
}

void XSession::MovePointer(const WindowInfo& window, int x, int y)
{
    if (display_ == nullptr) {
        return;
    }
    std::string command =
        "xdotool mousemove --sync " + std::to_string(window.x + x) + " " + std::to_string(window.y + y);
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "e2e: '%s' failed\n", command.c_str());
    }
}

// Builds one xdotool command for the whole gesture. For a window at (10, 20) and points (1, 2) and
// (3, 4), it moves to 11 22, presses, sleeps, moves to 13 24, sleeps and releases. A single point
// becomes a press and release in place.
void XSession::Drag(const WindowInfo& window, const std::vector<std::pair<int, int>>& points)
{
    if (points.empty()) {
        return;
    }
    std::string command = "xdotool";
    for (size_t i = 0; i < points.size(); i++) {
        command += " mousemove --sync " + std::to_string(window.x + points[i].first) + " " +
                   std::to_string(window.y + points[i].second);
        if (i == 0) {
            command += " mousedown 1";
        }
        // The program sees each position as its own move, as a slow hand would give them.
        command += " sleep 0.05";
    }
    command += " mouseup 1";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "e2e: '%s' failed\n", command.c_str());
    }
}

void XSession::Key(const std::string& keys)
{
    std::string command = "xdotool key " + keys;
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "e2e: '%s' failed\n", command.c_str());
    }
}

void XSession::Focus(const WindowInfo& window)
{
    Display* display = Dpy(display_);
    if (display == nullptr || window.id == 0) {
        return;
    }
    // The server rejects this for a window that is not viewable, and the error handler swallows
    // the error, so the focus then stays where it was. WaitFocus tells whether it arrived.
    XSetInputFocus(display, window.id, RevertToPointerRoot, CurrentTime);
    // xdotool speaks to the server over its own connection; the sync makes sure the focus request
    // is handled before keys sent afterwards.
    XSync(display, False);
}

void XSession::Unfocus()
{
    Display* display = Dpy(display_);
    if (display == nullptr) {
        return;
    }
    // With the focus on None the server discards key presses until a new focus is set, instead of
    // sending them to the window under the pointer.
    XSetInputFocus(display, None, RevertToNone, CurrentTime);
    XSync(display, False);
}

void XSession::Type(const std::string& text)
{
    if (display_ == nullptr) {
        return;
    }
    // The text goes through an argument vector, never through a shell.
    std::string error;
    pid_t pid = support::Spawn("xdotool", {"type", "--delay", "15", text}, &error);
    // The wait is bounded at 20 s. At 15 ms a character that is 20000 / 15, so about 1333
    // characters at the very most.
    if (pid <= 0 || support::WaitExit(pid, 20000) != 0) {
        std::fprintf(stderr, "e2e: xdotool type failed\n");
    }
}

void XSession::Resize(const WindowInfo& window, int width, int height)
{
    if (display_ == nullptr || window.id == 0) {
        return;
    }
    // The caller's WindowInfo keeps the old size until it is refreshed. Under a window manager
    // this is only a request, which may be granted later or with another size.
    XResizeWindow(Dpy(display_), window.id, (unsigned)width, (unsigned)height);
    XSync(Dpy(display_), False);
}

// Only asks: the program may answer with a question or stay open, so the window can still exist on
// return.
void XSession::RequestClose(const WindowInfo& window)
{
    Display* display = Dpy(display_);
    if (display == nullptr || window.id == 0) {
        return;
    }
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // Format 32 means the data is read as longs: the protocol atom first, then the time stamp.
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display, window.id, False, NoEventMask, &event);
    XSync(display, False);
}

void XSession::Sync()
{
    if (display_ == nullptr) {
        return;
    }
    // Returns once the server has handled all earlier requests of this connection; False keeps
    // events already queued. It does not wait for the programs to react.
    XSync(Dpy(display_), False);
}

}  // namespace e2e
