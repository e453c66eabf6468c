// The source side of an XDND drop, enough to drop files on a window the way a file manager
// does: enter, position, drop, the file list as text/uri-list when the target asks for it,
// and the wait for the target's finish.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "tests/e2e/x11_harness.h"

namespace e2e {

namespace {

// Waits for the next event on the source's window; false on a time-out.
bool NextEvent(Display* display, XEvent* event, double deadline)
{
    while (true) {
        // Xlib may already have read events off the socket into its queue, where poll cannot see
        // them, so the queue is checked before sleeping. XPending also flushes requests still
        // waiting to go out.
        if (XPending(display) > 0) {
            XNextEvent(display, event);
            return true;
        }
        int left = (int)(deadline - NowMs());
        if (left <= 0) {
            return false;
        }
        pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        // The result is not needed: after data, a time-out or an interrupted call, the loop checks
        // the queue and the remaining time afresh.
        poll(&fd, 1, left);
    }
}

void SendClientMessage(Display* display, Window target, Atom type, long l0, long l1, long l2, long l3,
                       long l4)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    long values[5] = {l0, l1, l2, l3, l4};
    for (int i = 0; i < 5; i++) {
        event.xclient.data.l[i] = values[i];
    }
    XSendEvent(display, target, False, NoEventMask, &event);
    // Without the flush the message could sit in Xlib's buffer while the caller waits for an
    // answer to it.
    XFlush(display);
}

// file:// addresses with the bytes outside the unreserved set percent-encoded.
std::string UriList(const std::vector<std::string>& paths)
{
    std::string out;
    for (const std::string& path : paths) {
        out += "file://";
        // Unsigned matters here: isalnum is undefined for negative values, and a negative char
        // would print as more than two hex digits.
        for (unsigned char c : path) {
            bool plain = isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
            if (plain) {
                out += (char)c;
            } else {
                char hex[4];
                snprintf(hex, sizeof(hex), "%%%02X", c);
                out += hex;
            }
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace

// Runs the whole exchange before returning. True means the target accepted the position and later
// reported that it had finished.
bool XSession::DropFiles(const WindowInfo& window, int x, int y, const std::vector<std::string>& paths)
{
    Display* display = static_cast<Display*>(display_);
    if (display == nullptr || window.id == 0) {
        return false;
    }
    Atom aware = XInternAtom(display, "XdndAware", False);
    Atom enter = XInternAtom(display, "XdndEnter", False);
    Atom position = XInternAtom(display, "XdndPosition", False);
    Atom status = XInternAtom(display, "XdndStatus", False);
    Atom drop = XInternAtom(display, "XdndDrop", False);
    Atom finished = XInternAtom(display, "XdndFinished", False);
    Atom leave = XInternAtom(display, "XdndLeave", False);
    Atom selection = XInternAtom(display, "XdndSelection", False);
    Atom copy = XInternAtom(display, "XdndActionCopy", False);
    Atom uriList = XInternAtom(display, "text/uri-list", False);

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A window that takes drops announces it with this property, which holds the protocol version.
    // If it is absent or has another type, count is 0 and nothing is sent.
    if (XGetWindowProperty(display, window.id, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                           &data) != Success ||
        count == 0) {
        if (data != nullptr) {
            XFree(data);
        }
        return false;
    }
    // Xlib returns 32-bit properties as an array of longs, hence the read through Atom. The lower
    // version wins: a target at 3 is spoken to as 3, one at 7 as 5.
    long version = std::min<long>(*(Atom*)data, 5);
    XFree(data);

    // A drag moves the pointer to where the files are let go.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, window.x + x, window.y + y);
    XSync(display, False);
    Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, source, PropertyChangeMask);
    // The source must own the selection before the target hears of the drag, since the target's
    // request for the file list is sent to the owner.
    XSetSelectionOwner(display, selection, source, CurrentTime);
    std::string list = UriList(paths);

    // The version sits in the top byte, so 5 becomes 0x05000000. The clear lowest bit says that
    // the types offered fit in the three slots that follow.
    SendClientMessage(display, window.id, enter, (long)source, version << 24, (long)uriList, None, None);
    // The position is in screen pixels, x in the high 16 bits and y in the low: (300, 200) packs
    // to 0x012C00C8. Both must lie within 0 to 65535 or the halves mix.
    SendClientMessage(display, window.id, position, (long)source, 0, ((window.x + x) << 16) | (window.y + y),
                      CurrentTime, (long)copy);
    bool dropped = false, done = false, accepted = false;
    // Five seconds cover the whole exchange, not each answer.
    double deadline = NowMs() + 5000;
    XEvent event;
    while (!done && NextEvent(display, &event, deadline)) {
        if (event.type == ClientMessage && event.xclient.message_type == status) {
            accepted = (event.xclient.data.l[1] & 1) != 0;
            // Only the first status is answered, so a target that sends several does not get a
            // second drop.
            if (!dropped) {
                dropped = true;
                if (accepted) {
                    SendClientMessage(display, window.id, drop, (long)source, 0, CurrentTime, 0, 0);
                } else {
                    // A refusing target is told that the drag has left, and will send no finish,
                    // so the loop ends here with accepted false.
                    SendClientMessage(display, window.id, leave, (long)source, 0, 0, 0, 0);
                    done = true;
                }
            }
        } else if (event.type == SelectionRequest) {
            // Served whenever it comes, before or after the drop, since a target may want to look
            // at the data before it accepts.
            XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply = {};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // None tells the requestor that the conversion was refused; it stands for any target
            // type other than the file list.
            reply.xselection.property = None;
            if (request.target == uriList) {
                // The data has to be in place before the notify goes out, because the requestor
                // reads the property on receiving it.
                XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
                                (const unsigned char*)list.data(), (int)list.size());
                reply.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
            done = true;
        }
    }
    // Destroying the window also gives up the selection, so it waits until the target has finished
    // or the time has run out.
    XDestroyWindow(display, source);
    XSync(display, False);
    return done && accepted;
}

}  // namespace e2e
