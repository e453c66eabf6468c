/*
 * Drives a program on a private X server over two routes: window queries, pixel reads, focus,
 * resizing and close requests go over the session's own Xlib connection, while pointer and key
 * input comes from xdotool processes. A caller usually gets a WindowInfo from WaitWindow or
 * FindWindows and hands it to the other calls. Those use its stored position and size as they are,
 * so Refresh has to follow a move or resize. Waiting is done by polling against a NowMs deadline.
 * X errors are swallowed, so a vanished window shows up as a failed return value.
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

#include "png/png_codec.h"
#include "tests/support/processes.h"

namespace e2e {

namespace {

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
    return 0;
}

std::string WindowTitle(Display* display, Window window)
{
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so 1024 reads at most 4096 bytes of title. A window without
    // the property leaves data null and falls through to the older WM_NAME below.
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

double NowMs()
{
    using namespace std::chrono;
    // Only differences between two readings mean anything. Deadlines built from this are not moved
    // by a change of the wall clock.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool Shot::SavePng(const std::string& path) const
{
    return pngcodec::SaveFile(path, pixels.data(), width, height, static_cast<size_t>(width));
}

XSession::XSession(int width, int height)
{
    // The program shows its own file dialogs, which the tests drive, and never a desktop's
    // chooser that a session bus on the test machine might offer.
    setenv("ZANSO_FILE_PORTAL", "0", 1);
    if (!server_.Start(width, height, &error_)) {
        return;
    }
    display_ = XOpenDisplay(server_.Display().c_str());
    if (display_ == nullptr) {
        // The reason is put together before Stop, while the server still has its display name to
        // report.
        error_ = "Xvfb came up on " + server_.Display() + " but does not take a connection";
        server_.Stop();
        return;
    }
    // The handler belongs to the whole process, not to this connection. It is what lets the
    // queries below return failure for a window that has just gone.
    XSetErrorHandler(IgnoreXError);
}

XSession::~XSession()
{
    // Programs already collected by WaitExit have left the list. The rest are stopped while their
    // server still runs, since server_ is a member and is destroyed only after this body.
    for (pid_t pid : programs_) {
        support::Stop(pid, 2000);
    }
    if (display_ != nullptr) {
        XCloseDisplay(Dpy(display_));
    }
}

pid_t XSession::Spawn(const std::string& program, const std::vector<std::string>& args,
                      const support::SpawnOptions& options)
{
    if (display_ == nullptr) {
        return -1;
    }
    pid_t pid = support::Spawn(program, args, &error_, options);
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
    // The pid leaves the list before the wait, which collects the process. Were it kept, the
    // destructor could signal a number the system has since given to another process.
    programs_.erase(known);
    return support::WaitExit(pid, timeoutMs);
}

std::vector<WindowInfo> XSession::FindWindows(const std::string& titlePrefix)
{
    std::vector<WindowInfo> found;
    Display* display = Dpy(display_);
    if (display == nullptr) {
        return found;
    }
    // Only direct children of the root are listed, so a window nested inside another one is not
    // found.
    Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) {
        return found;
    }
    for (unsigned int i = 0; i < count; i++) {
        std::string title = WindowTitle(display, children[i]);
        // A title shorter than the prefix compares unequal, and an empty prefix matches every
        // title. With the prefix "Save", "Save as" passes and "Sav" does not.
        if (title.compare(0, titlePrefix.size(), titlePrefix) != 0) {
            continue;
        }
        WindowInfo info;
        info.id = children[i];
        // The window may have closed since XQueryTree listed it; it is then left out of the
        // result.
        if (Refresh(&info)) {
            found.push_back(info);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// Rereads position, size, map state and title from the server. On false the caller's record keeps
// its old values.
bool XSession::Refresh(WindowInfo* window)
{
    Display* display = Dpy(display_);
    XWindowAttributes attributes;
    if (display == nullptr || window->id == 0 || !XGetWindowAttributes(display, window->id, &attributes)) {
        return false;
    }
    Window child;
    // Attributes give a position relative to the parent, so the window's own (0, 0) is translated
    // to root coordinates instead. Input calls add their offsets to this.
    XTranslateCoordinates(display, window->id, DefaultRootWindow(display), 0, 0, &window->x, &window->y,
                          &child);
    window->width = attributes.width;
    window->height = attributes.height;
    window->mapped = attributes.map_state == IsViewable;
    window->title = WindowTitle(display, window->id);
    return true;
}

bool XSession::WaitWindow(const std::string& titlePrefix, int timeoutMs, WindowInfo* found)
{
    if (display_ == nullptr) {
        return false;
    }
    double deadline = NowMs() + timeoutMs;
    // The test comes after the body, so a timeout of 0 still looks once.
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
    // The size comes from the caller's record, not from the server. A request for an unmapped
    // window, or for an area beyond the screen, is an X error; the image is then null and the shot
    // stays 0 by 0.
    XImage* image = XGetImage(display, window.id, 0, 0, window.width, window.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return shot;
    }
    shot.width = window.width;
    shot.height = window.height;
    shot.pixels.resize((size_t)shot.width * shot.height);
    for (int y = 0; y < shot.height; y++) {
        for (int x = 0; x < shot.width; x++) {
            // The mask drops whatever the server keeps above the 24 colour bits, so pixels compare
            // equal to plain 0xRRGGBB values.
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
    // The root is dressed up as a window at (0, 0), which lets Capture do the work.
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
        // Fetches a single pixel per round to keep polling cheap. A null image, as from a window
        // not yet mapped, counts as no match and is tried again until the deadline.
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
    if (display_ == nullptr) {
        return;
    }
    // Window pixels become screen pixels: a window at (100, 50) clicked at (10, 20) gives
    // "mousemove --sync 110 70". The call returns once xdotool has ended, which does not mean the
    // program has handled the click.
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

void XSession::Drag(const WindowInfo& window, const std::vector<std::pair<int, int>>& points)
{
    if (points.empty()) {
        return;
    }
    // The whole drag is one xdotool command, with the button pressed after the first move and
    // released after the last. A single point gives a press and release on the spot. With the
    // pause after each point, 10 points take at least half a second.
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
    // The server refuses focus for a window that is not viewable, and the focus then stays where
    // it was. Should the focused window go away later, keys follow the pointer again.
    XSetInputFocus(display, window.id, RevertToPointerRoot, CurrentTime);
    // xdotool has a connection of its own, so the focus change must have reached the server before
    // the next key is sent.
    XSync(display, False);
}

void XSession::Unfocus()
{
    Display* display = Dpy(display_);
    if (display == nullptr) {
        return;
    }
    // With None as the focus the server discards key presses until a focus is set again, rather
    // than sending them to the window under the pointer.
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
    // At 15 ms a character, the 20 second limit below leaves room for roughly 1300 characters. The
    // process is waited for here, so it does not join programs_.
    pid_t pid = support::Spawn("xdotool", {"type", "--delay", "15", text}, &error);
    if (pid <= 0 || support::WaitExit(pid, 20000) != 0) {
        std::fprintf(stderr, "e2e: xdotool type failed\n");
    }
}

void XSession::Resize(const WindowInfo& window, int width, int height)
{
    if (display_ == nullptr || window.id == 0) {
        return;
    }
    // The caller's WindowInfo is not updated; call Refresh before a Capture that should cover the
    // new size.
    XResizeWindow(Dpy(display_), window.id, (unsigned)width, (unsigned)height);
    XSync(Dpy(display_), False);
}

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
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window. That
    // program decides whether to close, so a caller who needs its end has to wait for it.
    XSendEvent(display, window.id, False, NoEventMask, &event);
    XSync(display, False);
}

void XSession::Sync()
{
    if (display_ == nullptr) {
        return;
    }
    // Returns when the server has processed this connection's requests; it says nothing about
    // whether the program has reacted or redrawn.
    XSync(Dpy(display_), False);
}

}  // namespace e2e
