// A look at a Wayland compositor's globals through the client library, which is opened at run
// time so that the program does not depend on it where there is no Wayland.
#include "sdl_wayland.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>

namespace backend {

namespace {

// Stands for both the display and the registry, since the library treats either as a proxy. It
// stays incomplete because only pointers to it are passed around.
struct Proxy;

// The parts of the client library's interface used here, as it documents them.
struct RegistryListener {
    // The library picks a handler by the event's number, so these two must keep this order: global
    // is event 0, its removal event 1.
    void (*global)(void* data, Proxy* registry, uint32_t name, const char* interface, uint32_t version);
    void (*globalRemove)(void* data, Proxy* registry, uint32_t name);
};

// The request's number within the wl_display interface, where sync is 0.
constexpr uint32_t DISPLAY_GET_REGISTRY = 1;

// Runs inside the roundtrip below, once for each global announced; data is the address of the
// caller's seat flag.
void OnGlobal(void* data, Proxy*, uint32_t, const char* interface, uint32_t)
{
    if (std::strcmp(interface, "wl_seat") == 0) {
        *static_cast<bool*>(data) = true;
    }
}

// Has nothing to do, but a null entry in the listener would abort the program if the event came.
void OnGlobalRemove(void*, Proxy*, uint32_t) {}

}  // namespace

bool WaylandUsable(const char* displayName)
{
    void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    using Connect = Proxy* (*)(const char*);
    using Disconnect = void (*)(Proxy*);
    using Roundtrip = int (*)(Proxy*);
    using MarshalConstructor = Proxy* (*)(Proxy*, uint32_t, const void*, ...);
    using AddListener = int (*)(Proxy*, void (**)(void), void*);
    using Destroy = void (*)(Proxy*);
    auto connect = reinterpret_cast<Connect>(dlsym(library, "wl_display_connect"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(library, "wl_display_disconnect"));
    auto roundtrip = reinterpret_cast<Roundtrip>(dlsym(library, "wl_display_roundtrip"));
    auto marshal = reinterpret_cast<MarshalConstructor>(dlsym(library, "wl_proxy_marshal_constructor"));
    auto addListener = reinterpret_cast<AddListener>(dlsym(library, "wl_proxy_add_listener"));
    auto destroy = reinterpret_cast<Destroy>(dlsym(library, "wl_proxy_destroy"));
    const void* registryInterface = dlsym(library, "wl_registry_interface");
    bool seat = false;
    // One missing symbol leaves the answer false before anything is called through a null pointer.
    if (connect != nullptr && disconnect != nullptr && roundtrip != nullptr && marshal != nullptr &&
        addListener != nullptr && destroy != nullptr && registryInterface != nullptr) {
        if (Proxy* display = connect(displayName)) {
            static const RegistryListener listener = {OnGlobal, OnGlobalRemove};
            // The trailing null holds the place of the new object's id, which the library fills in
            // itself.
            Proxy* registry = marshal(display, DISPLAY_GET_REGISTRY, registryInterface, nullptr);
            if (registry != nullptr) {
                // The listener has to be in place before the roundtrip, which dispatches the
                // announcements.
                addListener(registry,
                            reinterpret_cast<void (**)(void)>(const_cast<RegistryListener*>(&listener)),
                            &seat);
                // Blocks until the compositor has handled the registry request, by which time its
                // present globals have been reported. If it fails before a seat is seen, the
                // answer stays false.
                roundtrip(display);
                destroy(registry);
            }
            disconnect(display);
        }
    }
    // Comes last, because the calls above run code inside the library.
    dlclose(library);
    return seat;
}

}  // namespace backend
