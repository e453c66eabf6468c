// A Wayland client for tests that drags a file: it shows a small window titled "drag source",
// and when the left button goes down on it starts a drag that offers the file's URI as
// text/uri-list, the way a file manager does. It ends once the target has read the URI (exit
// 0) or the drag is cancelled (exit 1). Usage: drag_source URI
#define _GNU_SOURCE  // memfd_create
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

// Shows one small window, turns a button press on it into a drag of a text/uri-list offer, and
// reports the outcome as the exit code. main binds the globals, creates the window and runs two
// dispatch loops: the first until the window is configured, the second until done is set. The rest
// happens in listener callbacks, which libwayland calls from inside those loops and which share
// one struct client through their data argument. The order matters: globals before objects, the
// first configure before the first buffer, and a press before a data source exists.
enum { SIZE = 64 };

// Lives on main's stack and is handed to the listeners as data, so it has to stay in place as long
// as events are dispatched.
struct client {
    const char* uri;
    struct wl_compositor* compositor;
    struct wl_shm* shm;
    struct wl_seat* seat;
    struct wl_pointer* pointer;
    struct wl_data_device_manager* manager;
    struct wl_data_device* device;
    struct xdg_wm_base* shell;
    struct wl_surface* surface;
    // Set by the first configure event; main attaches no buffer before that.
    int configured;
    int done;
    // The exit code. It starts at 1, so closing the window or losing the connection before a
    // transfer counts as a failure.
    int result;
};

// Called once for each global the compositor announces. Interfaces not named here are ignored, and
// of several seats the first one is kept. A global that is not announced leaves its pointer NULL,
// which main checks after the roundtrip.
static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version)
{
    struct client* c = data;
    (void)version;
    if (strcmp(interface, wl_compositor_interface.name) == 0) {
        c->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    } else if (strcmp(interface, wl_shm_interface.name) == 0) {
        c->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    } else if (strcmp(interface, wl_seat_interface.name) == 0 && c->seat == NULL) {
        // Version 1: the pointer then sends only the events handled here.
        c->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    } else if (strcmp(interface, wl_data_device_manager_interface.name) == 0) {
        // Version 3 is the one that brings set_actions, used in on_button, and the drop, finished
        // and action events in source_listener.
        c->manager = wl_registry_bind(registry, name, &wl_data_device_manager_interface, 3);
    } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
        c->shell = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
    }
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static void on_ping(void* data, struct xdg_wm_base* shell, uint32_t serial)
{
    (void)data;
    // The answer has to carry the ping's own serial; a client that does not answer may be treated
    // as hung.
    xdg_wm_base_pong(shell, serial);
}

static const struct xdg_wm_base_listener shell_listener = {on_ping};

static void on_surface_configure(void* data, struct xdg_surface* surface, uint32_t serial)
{
    struct client* c = data;
    // xdg-shell wants the configure acknowledged before the commit that brings the first buffer,
    // so this comes before main is let out of its first loop.
    xdg_surface_ack_configure(surface, serial);
    c->configured = 1;
}

static const struct xdg_surface_listener surface_listener = {on_surface_configure};

static void on_toplevel_configure(void* data, struct xdg_toplevel* toplevel, int32_t width, int32_t height,
                                  struct wl_array* states)
{
    (void)data;
    (void)toplevel;
    (void)width;
    (void)height;
    (void)states;
}

static void on_toplevel_close(void* data, struct xdg_toplevel* toplevel)
{
    struct client* c = data;
    (void)toplevel;
    // Leaves result as it is, so a window closed before any transfer ends the program with 1.
    c->done = 1;
}

static const struct xdg_toplevel_listener toplevel_listener = {.configure = on_toplevel_configure,
                                                               .close = on_toplevel_close};

static void on_target(void* data, struct wl_data_source* source, const char* mime)
{
    (void)data;
    (void)source;
    (void)mime;
}

// The target has asked for the data in one of the offered types. The descriptor belongs to this
// client from here on, whatever the type.
static void on_send(void* data, struct wl_data_source* source, const char* mime, int32_t fd)
{
    struct client* c = data;
    (void)source;
    if (strcmp(mime, "text/uri-list") == 0) {
        const char* text = c->uri;
        size_t left = strlen(text);
        // write may take only part of the text, so the pointer and the count move on by what was
        // taken until nothing is left.
        while (left > 0) {
            ssize_t wrote = write(fd, text, left);
            if (wrote <= 0) {
                break;
            }
            text += wrote;
            left -= (size_t)wrote;
        }
        c->result = (left == 0 && write(fd, "\r\n", 2) == 2) ? 0 : 1;
        c->done = 1;
    }
    // Closed for other types too: the reader sees the end of the data only when the writing end is
    // closed.
    close(fd);
}

static void on_cancelled(void* data, struct wl_data_source* source)
{
    struct client* c = data;
    // A cancelled source gets no further use, and destroying it is up to the client; on_finished
    // does the same for a drag that went through.
    wl_data_source_destroy(source);
    c->result = 1;
    c->done = 1;
}

static void on_drop_performed(void* data, struct wl_data_source* source)
{
    (void)data;
    (void)source;
}

static void on_finished(void* data, struct wl_data_source* source)
{
    struct client* c = data;
    wl_data_source_destroy(source);
    c->result = 0;
    c->done = 1;
}

static void on_action(void* data, struct wl_data_source* source, uint32_t action)
{
    (void)data;
    (void)source;
    (void)action;
}

// Filled by position, so the order must be that of the events in the protocol. The empty handlers
// are there because libwayland calls through the slot of an event that arrives, and a NULL slot
// would abort the client.
static const struct wl_data_source_listener source_listener = {on_target,         on_send,     on_cancelled,
                                                               on_drop_performed, on_finished, on_action};

static void on_enter(void* data, struct wl_pointer* pointer, uint32_t serial, struct wl_surface* surface,
                     wl_fixed_t x, wl_fixed_t y)
{
    (void)data;
    (void)surface;
    (void)x;
    (void)y;
    // A NULL surface hides the pointer's image over this window. The request counts only with the
    // serial of the latest enter event, which is why it is made here.
    wl_pointer_set_cursor(pointer, serial, NULL, 0, 0);
}

static void on_leave(void* data, struct wl_pointer* pointer, uint32_t serial, struct wl_surface* surface)
{
    (void)data;
    (void)pointer;
    (void)serial;
    (void)surface;
}

static void on_motion(void* data, struct wl_pointer* pointer, uint32_t time, wl_fixed_t x, wl_fixed_t y)
{
    (void)data;
    (void)pointer;
    (void)time;
    (void)x;
    (void)y;
}

static void on_button(void* data, struct wl_pointer* pointer, uint32_t serial, uint32_t time, uint32_t button,
                      uint32_t state)
{
    struct client* c = data;
    (void)pointer;
    (void)time;
    (void)button;
    // The release arrives as a button event as well and must not start a second drag.
    if (state != WL_POINTER_BUTTON_STATE_PRESSED) {
        return;
    }
    struct wl_data_source* source = wl_data_device_manager_create_data_source(c->manager);
    // The listener goes on before the drag starts, so that no event of the source is missed.
    wl_data_source_add_listener(source, &source_listener, c);
    wl_data_source_offer(source, "text/uri-list");
    wl_data_source_set_actions(source, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
    // The serial has to be that of the press, since the compositor starts a drag only from a
    // pointer grab that is still held. NULL means no icon follows the pointer.
    wl_data_device_start_drag(c->device, source, c->surface, NULL, serial);
}

static void on_axis(void* data, struct wl_pointer* pointer, uint32_t time, uint32_t axis, wl_fixed_t value)
{
    (void)data;
    (void)pointer;
    (void)time;
    (void)axis;
    (void)value;
}

static const struct wl_pointer_listener pointer_listener = {
    .enter = on_enter, .leave = on_leave, .motion = on_motion, .button = on_button, .axis = on_axis};

// A buffer of one colour, in memory shared with the compositor.
static struct wl_buffer* make_buffer(struct client* c)
{
    // Four bytes a pixel: 64 * 4 = 256 bytes a row, and 256 * 64 = 16384 bytes for the whole
    // buffer.
    int stride = SIZE * 4;
    int size = stride * SIZE;
    int fd = memfd_create("drag-source", MFD_CLOEXEC);
    // A new memfd is empty; it needs its length before the mapping is written, or the first store
    // would raise SIGBUS.
    if (fd < 0 || ftruncate(fd, size) != 0) {
        return NULL;
    }
    uint32_t* pixels = mmap(NULL, (size_t)size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return NULL;
    }
    for (int i = 0; i < SIZE * SIZE; i++) {
        pixels[i] = 0xFF3060C0;
    }
    // Only this process's view goes away; the pixels stay in the memfd, which the pool passes on.
    munmap(pixels, (size_t)size);
    struct wl_shm_pool* pool = wl_shm_create_pool(c->shm, fd, size);
    struct wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, SIZE, SIZE, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, so the pool can go at once, and the descriptor
    // after it because libwayland sends a duplicate.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: drag_source URI\n");
        return 2;
    }
    struct client c = {.uri = argv[1], .result = 1};
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "drag_source: no Wayland display\n");
        return 2;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &c);
    // Waits until the server has handled the registry request, so the globals it announced have
    // passed through on_global by the time they are checked.
    wl_display_roundtrip(display);
    if (c.compositor == NULL || c.shm == NULL || c.seat == NULL || c.manager == NULL || c.shell == NULL) {
        fprintf(stderr, "drag_source: the compositor lacks a global this client needs\n");
        return 2;
    }
    xdg_wm_base_add_listener(c.shell, &shell_listener, &c);
    c.pointer = wl_seat_get_pointer(c.seat);
    wl_pointer_add_listener(c.pointer, &pointer_listener, &c);
    c.device = wl_data_device_manager_get_data_device(c.manager, c.seat);
    c.surface = wl_compositor_create_surface(c.compositor);
    struct xdg_surface* xdg = xdg_wm_base_get_xdg_surface(c.shell, c.surface);
    xdg_surface_add_listener(xdg, &surface_listener, &c);
    struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, &c);
    xdg_toplevel_set_title(toplevel, "drag source");
    xdg_toplevel_set_app_id(toplevel, "zanso-drag-source");
    // This first commit carries no buffer on purpose: it asks the compositor for the configure
    // event that the loop below waits for.
    wl_surface_commit(c.surface);
    while (!c.configured && wl_display_dispatch(display) >= 0) {
    }
    struct wl_buffer* buffer = make_buffer(&c);
    if (buffer == NULL) {
        fprintf(stderr, "drag_source: no shared memory\n");
        return 2;
    }
    // Attach and damage are only pending state; the commit applies both together and makes the
    // window appear.
    wl_surface_attach(c.surface, buffer, 0, 0);
    wl_surface_damage(c.surface, 0, 0, SIZE, SIZE);
    wl_surface_commit(c.surface);
    // Also ends when the connection fails, and then result still holds what the last callback
    // left, or the initial 1.
    while (!c.done && wl_display_dispatch(display) >= 0) {
    }
    wl_display_disconnect(display);
    return c.result;
}
