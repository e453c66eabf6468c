// A weston module for tests: gives a compositor without input devices (the headless back end)
// a seat with a keyboard and a pointer, and lets a test drive it through a Unix socket named by
// ZANSO_WESTON_CONTROL. One command a line, answered by lines of data and a last line "ok" or
// "error WHY":
//   move X Y            the pointer to a place of the desktop
//   button down|up      the left button
//   key CODE down|up    a key by its evdev code
//   windows             "window X Y WIDTH HEIGHT BUFFER_SCALE APP_ID TITLE" for each mapped
//                       window, topmost first
//   close TEXT          asks the topmost window whose title holds the text to close, as a
//                       compositor's own close does (xdg_toplevel.close)
//   cursor              "cursor WIDTH HEIGHT HOT_X HOT_Y" of the pointer's image, or "cursor none"
//   focus               "focus TITLE" of the window that has the keyboard, or "focus -"
// Loaded by weston --modules=/path/to/this.so.
#define _GNU_SOURCE  // accept4
#include <errno.h>
#include <fcntl.h>
#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <wayland-server.h>

// Input entry points that libweston exports for its back ends without a public header; their
// shapes are those of libweston 10's back-end interface.
void weston_seat_init(struct weston_seat* seat, struct weston_compositor* ec, const char* seat_name);
int weston_seat_init_pointer(struct weston_seat* seat);
int weston_seat_init_keyboard(struct weston_seat* seat, struct xkb_keymap* keymap);
void notify_motion_absolute(struct weston_seat* seat, const struct timespec* time, double x, double y);
void notify_button(struct weston_seat* seat, const struct timespec* time, int32_t button,
                   enum wl_pointer_button_state state);
void notify_key(struct weston_seat* seat, const struct timespec* time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);
void notify_pointer_frame(struct weston_seat* seat);
void weston_seat_release(struct weston_seat* seat);

// Bounds both a command, its newline included, and a line of an answer.
enum { MAX_LINE = 512 };

// The module's whole state, allocated in wet_module_init and freed in on_compositor_destroy. The
// seat and the destroy listener are embedded, so the block must not move or go away while the
// compositor still uses them.
struct control {
    struct weston_compositor* compositor;
    struct weston_seat seat;
    int listen_fd;
    struct wl_event_source* listen_source;
    // One test at a time is connected.
    int client_fd;
    // NULL exactly when no client is connected; client_fd is -1 then.
    struct wl_event_source* client_source;
    // Bytes received and not yet run, the first `used` of them valid. Between calls of on_client
    // there is no newline among them.
    char line[MAX_LINE];
    size_t used;
    struct wl_listener destroy_listener;
};

// Sends the whole text to the connected client, going on after a partial write or a signal. Any
// other failure ends the reply without telling the caller.
static void reply(struct control* control, const char* text)
{
    size_t left = strlen(text);
    while (left > 0) {
        ssize_t wrote = write(control->client_fd, text, left);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return;
        }
        text += wrote;
        left -= (size_t)wrote;
    }
}

static void now(struct timespec* time)
{
    // The monotonic clock keeps event times in order even when the wall clock is set.
    clock_gettime(CLOCK_MONOTONIC, time);
}

// Text as one word-safe field: line breaks would end the answer's line.
static void field(char* out, size_t size, const char* text)
{
    size_t i = 0;
    // Stopping at i + 1 < size keeps one byte for the terminator, so a longer text is cut. With
    // size 128 at most 127 characters are copied. NULL gives an empty string.
    for (; text != NULL && text[i] != '\0' && i + 1 < size; i++) {
        out[i] = (text[i] == '\n' || text[i] == '\r') ? ' ' : text[i];
    }
    out[i] = '\0';
}

static void list_windows(struct control* control)
{
    struct weston_view* view;
    wl_list_for_each(view, &control->compositor->view_list, link)
    {
        struct weston_surface* surface = view->surface;
        // The list also holds views that are not application windows, such as the pointer's image,
        // and those have no desktop surface to ask.
        if (!weston_surface_is_desktop_surface(surface)) {
            continue;
        }
        struct weston_desktop_surface* desktop = weston_surface_get_desktop_surface(surface);
        // The sizes fit together: "window ", five numbers of up to 11 characters with a space
        // each, 127 of app id, a space, 255 of title and the newline make 451, below 512, so the
        // newline is never cut off.
        char app[128], title[256], text[MAX_LINE];
        field(app, sizeof app, weston_desktop_surface_get_app_id(desktop));
        field(title, sizeof title, weston_desktop_surface_get_title(desktop));
        // The position is held in floating point and the cast drops the fraction, so 10.7 is
        // reported as 10. An empty app id becomes "-", which keeps the title from sliding into its
        // place.
        snprintf(text, sizeof text, "window %d %d %d %d %d %s %s\n", (int)view->geometry.x,
                 (int)view->geometry.y, surface->width, surface->height,
                 surface->buffer_viewport.buffer.scale, app[0] != '\0' ? app : "-", title);
        reply(control, text);
    }
    reply(control, "ok\n");
}

// Walks the same list in the same order as list_windows, so the first match is the topmost one.
// The match is a case-sensitive substring.
static void close_window(struct control* control, const char* text)
{
    struct weston_view* view;
    wl_list_for_each(view, &control->compositor->view_list, link)
    {
        if (!weston_surface_is_desktop_surface(view->surface)) {
            continue;
        }
        struct weston_desktop_surface* desktop = weston_surface_get_desktop_surface(view->surface);
        const char* title = weston_desktop_surface_get_title(desktop);
        if (title != NULL && strstr(title, text) != NULL) {
            // This only asks: the "ok" means the request was made, not that the window has gone. A
            // test has to look for that with "windows".
            weston_desktop_surface_close(desktop);
            reply(control, "ok\n");
            return;
        }
    }
    reply(control, "error no such window\n");
}

// The title of a desktop surface as one field, "-" for none.
static void title_of(struct weston_desktop_surface* desktop, char* out, size_t size)
{
    const char* title = desktop != NULL ? weston_desktop_surface_get_title(desktop) : NULL;
    field(out, size, title != NULL && title[0] != '\0' ? title : "-");
}

static void report_focus(struct control* control)
{
    struct weston_keyboard* keyboard = weston_seat_get_keyboard(&control->seat);
    struct weston_surface* focus = keyboard != NULL ? keyboard->focus : NULL;
    // A subsurface has the keyboard for its main surface.
    while (focus != NULL && !weston_surface_is_desktop_surface(focus)) {
        struct weston_surface* main = weston_surface_get_main_surface(focus);
        focus = main != focus ? main : NULL;
    }
    char title[256], line[MAX_LINE];
    title_of(focus != NULL ? weston_surface_get_desktop_surface(focus) : NULL, title, sizeof title);
    snprintf(line, sizeof line, "focus %s\nok\n", title);
    reply(control, line);
}

static void report_cursor(struct control* control)
{
    struct weston_pointer* pointer = weston_seat_get_pointer(&control->seat);
    // There is no sprite when a client has hidden the pointer's image, as a NULL cursor surface
    // does.
    if (pointer == NULL || pointer->sprite == NULL) {
        reply(control, "cursor none\nok\n");
        return;
    }
    struct weston_surface* sprite = pointer->sprite->surface;
    char text[MAX_LINE];
    snprintf(text, sizeof text, "cursor %d %d %d %d\nok\n", sprite->width, sprite->height, pointer->hotspot_x,
             pointer->hotspot_y);
    reply(control, text);
}

static void run(struct control* control, const char* command)
{
    struct timespec time;
    now(&time);
    double x, y;
    unsigned code;
    char state[16];
    if (sscanf(command, "move %lf %lf", &x, &y) == 2) {
        notify_motion_absolute(&control->seat, &time, x, y);
        notify_pointer_frame(&control->seat);
        reply(control, "ok\n");
    } else if (sscanf(command, "button %15s", state) == 1 &&
               (strcmp(state, "down") == 0 || strcmp(state, "up") == 0)) {
        notify_button(
            &control->seat, &time, BTN_LEFT,
            strcmp(state, "down") == 0 ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        notify_pointer_frame(&control->seat);
        reply(control, "ok\n");
    } else if (sscanf(command, "key %u %15s", &code, state) == 2 &&
               (strcmp(state, "down") == 0 || strcmp(state, "up") == 0)) {
        notify_key(
            &control->seat, &time, code,
            strcmp(state, "down") == 0 ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
            STATE_UPDATE_AUTOMATIC);
        reply(control, "ok\n");
    } else if (strcmp(command, "windows") == 0) {
        list_windows(control);
    } else if (strncmp(command, "close ", 6) == 0 && command[6] != '\0') {
        close_window(control, command + 6);
    } else if (strcmp(command, "cursor") == 0) {
        report_cursor(control);
    } else if (strcmp(command, "focus") == 0) {
        report_focus(control);
    } else {
        reply(control, "error unknown command\n");
    }
}

// Returns to the state without a client; calling it when there is none is harmless. Clearing
// `used` keeps half a command of one client from being joined to the first command of the next.
static void drop_client(struct control* control)
{
    if (control->client_source != NULL) {
        wl_event_source_remove(control->client_source);
        control->client_source = NULL;
    }
    if (control->client_fd >= 0) {
        close(control->client_fd);
        control->client_fd = -1;
    }
    control->used = 0;
}

static int on_client(int fd, uint32_t mask, void* data)
{
    struct control* control = data;
    if (mask & (WL_EVENT_HANGUP | WL_EVENT_ERROR)) {
        drop_client(control);
        return 0;
    }
    // The room left is never 0 here, since a full buffer drops the client below. A read of 0 bytes
    // would look like the end of the connection.
    ssize_t got = read(fd, control->line + control->used, sizeof control->line - control->used);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        return 0;
    }
    if (got <= 0) {
        drop_client(control);
        return 0;
    }
    control->used += (size_t)got;
    // One read can bring several commands, or only part of one. A part without a newline stays in
    // the buffer for the next call.
    for (;;) {
        char* end = memchr(control->line, '\n', control->used);
        if (end == NULL) {
            break;
        }
        *end = '\0';
        run(control, control->line);
        if (control->client_fd < 0) {
            return 0;
        }
        // With "cursor\nwindows\n" in the buffer, 15 bytes, end is at index 6, so rest is 15 - 7 =
        // 8 and "windows\n" moves to the front. The ranges may overlap, hence memmove.
        size_t rest = control->used - (size_t)(end + 1 - control->line);
        memmove(control->line, end + 1, rest);
        control->used = rest;
    }
    // A full buffer without a newline can take no more input, so the line could never be
    // completed. The longest command that fits has 511 characters and its newline.
    if (control->used == sizeof control->line) {
        // A line longer than any command is refused whole.
        reply(control, "error line too long\n");
        drop_client(control);
    }
    return 0;
}

static int on_listen(int fd, uint32_t mask, void* data)
{
    struct control* control = data;
    (void)mask;
    // Non-blocking, because both reads and writes happen on the compositor's own event loop, which
    // a slow client would otherwise stall.
    int client = accept4(fd, NULL, NULL, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
        return 0;
    }
    // The newest connection replaces the one before. This comes after accept, so a failed accept
    // leaves the present client connected.
    drop_client(control);
    control->client_fd = client;
    control->client_source = wl_event_loop_add_fd(wl_display_get_event_loop(control->compositor->wl_display),
                                                  client, WL_EVENT_READABLE, on_client, control);
    return 0;
}

static void on_compositor_destroy(struct wl_listener* listener, void* data)
{
    // Gets from the embedded listener back to the struct around it.
    struct control* control = wl_container_of(listener, control, destroy_listener);
    (void)data;
    drop_client(control);
    // The seat is part of the block freed below, so it has to be released while that memory is
    // still there.
    weston_seat_release(&control->seat);
    if (control->listen_source != NULL) {
        wl_event_source_remove(control->listen_source);
    }
    close(control->listen_fd);
    free(control);
}

WL_EXPORT int wet_module_init(struct weston_compositor* compositor, int* argc, char* argv[])
{
    (void)argc;
    (void)argv;
    const char* path = getenv("ZANSO_WESTON_CONTROL");
    struct sockaddr_un address = {.sun_family = AF_UNIX};
    // The path must leave room for its terminator in sun_path, which also makes the strcpy below
    // fit.
    if (path == NULL || strlen(path) >= sizeof address.sun_path) {
        weston_log("weston_control: ZANSO_WESTON_CONTROL names no usable socket path\n");
        return -1;
    }
    strcpy(address.sun_path, path);
    struct control* control = calloc(1, sizeof *control);
    if (control == NULL) {
        return -1;
    }
    control->compositor = compositor;
    // calloc leaves 0, which is a valid descriptor, so "no client" has to be set explicitly.
    control->client_fd = -1;
    control->listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (control->listen_fd < 0 || bind(control->listen_fd, (struct sockaddr*)&address, sizeof address) != 0 ||
        listen(control->listen_fd, 1) != 0) {
        // Logged before the close below, which could change errno.
        weston_log("weston_control: cannot listen on %s: %s\n", path, strerror(errno));
        if (control->listen_fd >= 0) {
            close(control->listen_fd);
        }
        free(control);
        return -1;
    }
    // The seat comes only after the socket is listening, so the failures above have just a
    // descriptor and the block to give back.
    weston_seat_init(&control->seat, compositor, "test-seat");
    weston_seat_init_pointer(&control->seat);
    weston_seat_init_keyboard(&control->seat, NULL);
    control->listen_source = wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display),
                                                  control->listen_fd, WL_EVENT_READABLE, on_listen, control);
    control->destroy_listener.notify = on_compositor_destroy;
    wl_signal_add(&compositor->destroy_signal, &control->destroy_listener);
    return 0;
}
