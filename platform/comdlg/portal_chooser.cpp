// The desktop's file chooser through its portal. libportal answers on a GLib main loop, which
// runs here on a thread of its own with a context of its own, so that the program's thread
// goes on serving its windows in a modal loop of the layer while the chooser is open. The two
// threads share only the request, which the chooser's thread reads, and the outcome, which it
// writes before it says it is done. The program does not link libportal: it and the GLib
// libraries it needs are loaded the first time a dialog asks for the chooser, so that they
// cost nothing at start, and where they cannot be loaded the portal is simply not there.
#include "portal_chooser_internal.h"

#include <dlfcn.h>
#include <libportal/portal.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/backend/backend.h"
#include "platform/user/modal_internal.h"

namespace comdlg {

// Every call the chooser makes into libportal and GLib, reached through the loaded library.
#define ZANSO_PORTAL_CALLS(X)              \
    X(g_bus_get_sync)                      \
    X(g_cancellable_cancel)                \
    X(g_cancellable_new)                   \
    X(g_clear_error)                       \
    X(g_dbus_connection_call_sync)         \
    X(g_dbus_connection_set_exit_on_close) \
    X(g_error_matches)                     \
    X(g_filename_from_uri)                 \
    X(g_free)                              \
    X(g_io_error_quark)                    \
    X(g_main_context_new)                  \
    X(g_main_context_pop_thread_default)   \
    X(g_main_context_push_thread_default)  \
    X(g_main_context_unref)                \
    X(g_main_loop_new)                     \
    X(g_main_loop_quit)                    \
    X(g_main_loop_run)                     \
    X(g_main_loop_unref)                   \
    X(g_object_unref)                      \
    X(g_variant_builder_add)               \
    X(g_variant_builder_add_value)         \
    X(g_variant_builder_end)               \
    X(g_variant_builder_init)              \
    X(g_variant_equal)                     \
    X(g_variant_is_of_type)                \
    X(g_variant_lookup)                    \
    X(g_variant_lookup_value)              \
    X(g_variant_new)                       \
    X(g_variant_ref_sink)                  \
    X(g_variant_unref)                     \
    X(xdp_portal_new)                      \
    X(xdp_portal_open_file)                \
    X(xdp_portal_open_file_finish)         \
    X(xdp_portal_save_file)                \
    X(xdp_portal_save_file_finish)

struct PortalCalls {
#define ZANSO_PORTAL_POINTER(name) decltype(&::name) name = nullptr;
    ZANSO_PORTAL_CALLS(ZANSO_PORTAL_POINTER)
#undef ZANSO_PORTAL_POINTER
};

namespace {

// How long the portal may take to say that it is there (starting it, if need be).
constexpr int PROBE_TIMEOUT_MS = 3000;
// How often the program's loop looks whether the chooser has answered.
constexpr UINT POLL_MS = 50;

constexpr char PORTAL_NAME[] = "org.freedesktop.portal.Desktop";
constexpr char PORTAL_PATH[] = "/org/freedesktop/portal/desktop";
constexpr char CHOOSER_INTERFACE[] = "org.freedesktop.portal.FileChooser";

constexpr char PORTAL_LIBRARY[] = "libportal.so.1";

bool PortalFailed = false;

// The loaded library's calls, or null when it could not be loaded; loaded once, by the first
// caller, whichever thread that is.
const PortalCalls* Portal()
{
    static const PortalCalls* const calls = LoadPortalCalls(PORTAL_LIBRARY);
    return calls;
}

// The headers' G_VARIANT_TYPE checks the string through a call into GLib where checks are on;
// a type string known to be right is a type as it stands.
const GVariantType* VariantType(const char* type)
{
    return reinterpret_cast<const GVariantType*>(type);
}

// A session bus that is there already: the address in the environment, or the one in the
// user's runtime folder. GLib would otherwise start a bus of its own for the display.
bool SessionBusKnown()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        return false;
    }
    struct stat status;
    std::string bus = std::string(runtime) + "/bus";
    return stat(bus.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// Whether the portal answers for the file chooser at all, asked with a time limit of our own.
bool ChooserAnswers(const PortalCalls& p)
{
    GError* error = nullptr;
    GDBusConnection* bus = p.g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        p.g_clear_error(&error);
        return false;
    }
    // GLib's shared connection would end the program when the bus goes away.
    p.g_dbus_connection_set_exit_on_close(bus, FALSE);
    GVariant* reply = p.g_dbus_connection_call_sync(
        bus, PORTAL_NAME, PORTAL_PATH, "org.freedesktop.DBus.Properties", "Get",
        p.g_variant_new("(ss)", CHOOSER_INTERFACE, "version"), VariantType("(v)"), G_DBUS_CALL_FLAGS_NONE,
        PROBE_TIMEOUT_MS, nullptr, &error);
    p.g_object_unref(bus);
    p.g_clear_error(&error);
    if (reply == nullptr) {
        return false;
    }
    p.g_variant_unref(reply);
    return true;
}

struct Call {
    const PortalCalls* portal = nullptr;
    PortalRequest request;
    GCancellable* cancel = nullptr;
    GMainLoop* loop = nullptr;
    PortalOutcome outcome = PortalOutcome::Unavailable;
    PortalChoice choice;
    std::atomic<bool> done{false};
};

void Answered(GObject* source, GAsyncResult* result, gpointer data)
{
    Call* call = static_cast<Call*>(data);
    const PortalCalls& p = *call->portal;
    // The source is the portal object the call was made on; the headers' checked cast would
    // ask GLib for its type.
    XdpPortal* portal = reinterpret_cast<XdpPortal*>(source);
    GError* error = nullptr;
    GVariant* results = call->request.save ? p.xdp_portal_save_file_finish(portal, result, &error)
                                           : p.xdp_portal_open_file_finish(portal, result, &error);
    if (results != nullptr) {
        call->choice.filter = call->request.filter;
        call->outcome = ReadPortalResults(results, call->request.filters, &call->choice)
                            ? PortalOutcome::Chosen
                            : PortalOutcome::Unavailable;
        p.g_variant_unref(results);
    } else {
        // The user's cancel comes as a cancelled call; anything else is a failure of the
        // portal, after which the layer's own dialog is shown.
        call->outcome = p.g_error_matches(error, p.g_io_error_quark(), G_IO_ERROR_CANCELLED)
                            ? PortalOutcome::Cancelled
                            : PortalOutcome::Unavailable;
    }
    p.g_clear_error(&error);
    p.g_main_loop_quit(call->loop);
}

void RunChooser(Call* call)
{
    const PortalCalls& p = *call->portal;
    GMainContext* context = p.g_main_context_new();
    p.g_main_context_push_thread_default(context);
    if (ChooserAnswers(p)) {
        XdpPortal* portal = p.xdp_portal_new();
        call->loop = p.g_main_loop_new(context, FALSE);
        const PortalRequest& r = call->request;
        GVariant* filters = r.filters.empty() ? nullptr : PortalFilters(r.filters);
        GVariant* current = r.filter >= 0 && r.filter < static_cast<int>(r.filters.size())
                                ? PortalFilter(r.filters[static_cast<size_t>(r.filter)])
                                : nullptr;
        if (r.save) {
            p.xdp_portal_save_file(portal, nullptr, r.title.c_str(),
                                   r.name.empty() ? nullptr : r.name.c_str(),
                                   r.folder.empty() ? nullptr : r.folder.c_str(), nullptr, filters, current,
                                   nullptr, XDP_SAVE_FILE_FLAG_NONE, call->cancel, Answered, call);
        } else {
            p.xdp_portal_open_file(portal, nullptr, r.title.c_str(), filters, current, nullptr,
                                   XDP_OPEN_FILE_FLAG_NONE, call->cancel, Answered, call);
        }
        p.g_main_loop_run(call->loop);
        p.g_main_loop_unref(call->loop);
        p.g_object_unref(portal);
    }
    p.g_main_context_pop_thread_default(context);
    p.g_main_context_unref(context);
    call->done.store(true, std::memory_order_release);
}

void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD) {}

GVariant* PatternList(const PortalCalls& p, const Filter& filter)
{
    GVariantBuilder patterns;
    p.g_variant_builder_init(&patterns, VariantType("a(us)"));
    for (const std::string& pattern : filter.patterns) {
        p.g_variant_builder_add(&patterns, "(us)", 0u, PortalGlob(pattern).c_str());
    }
    return p.g_variant_builder_end(&patterns);
}

}  // namespace

const PortalCalls* LoadPortalCalls(const char* file)
{
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return nullptr;
    }
    // A call looked up on the library's handle is found in the library or in the ones it
    // depends on, which is where GLib's calls come from.
    PortalCalls found;
    bool complete = true;
#define ZANSO_PORTAL_FIND(name)                                                 \
    found.name = reinterpret_cast<decltype(found.name)>(dlsym(library, #name)); \
    complete = complete && found.name != nullptr;
    ZANSO_PORTAL_CALLS(ZANSO_PORTAL_FIND)
#undef ZANSO_PORTAL_FIND
    if (!complete) {
        dlclose(library);
        return nullptr;
    }
    // GLib cannot be unloaded once used, so the library stays for the rest of the run.
    return new PortalCalls(found);
}

std::string PortalGlob(const std::string& pattern)
{
    if (pattern == "*.*") {
        return "*";
    }
    std::string glob;
    for (char c : pattern) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            glob += '[';
            glob += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            glob += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            glob += ']';
        } else if (c == '[') {
            glob += "[[]";
        } else {
            glob += c;
        }
    }
    return glob;
}

GVariant* PortalFilter(const Filter& filter)
{
    const PortalCalls* p = Portal();
    if (p == nullptr) {
        return nullptr;
    }
    return p->g_variant_new("(s@a(us))", filter.text.c_str(), PatternList(*p, filter));
}

GVariant* PortalFilters(const std::vector<Filter>& filters)
{
    const PortalCalls* p = Portal();
    if (p == nullptr) {
        return nullptr;
    }
    GVariantBuilder list;
    p->g_variant_builder_init(&list, VariantType("a(sa(us))"));
    for (const Filter& f : filters) {
        p->g_variant_builder_add_value(&list, PortalFilter(f));
    }
    return p->g_variant_builder_end(&list);
}

bool ReadPortalResults(GVariant* results, const std::vector<Filter>& filters, PortalChoice* choice)
{
    const PortalCalls* p = Portal();
    if (p == nullptr || results == nullptr || !p->g_variant_is_of_type(results, G_VARIANT_TYPE_VARDICT)) {
        return false;
    }
    const char** uris = nullptr;
    bool found = false;
    if (p->g_variant_lookup(results, "uris", "^a&s", &uris) && uris != nullptr && uris[0] != nullptr) {
        gchar* path = p->g_filename_from_uri(uris[0], nullptr, nullptr);
        if (path != nullptr) {
            choice->path = path;
            found = !choice->path.empty();
            p->g_free(path);
        }
    }
    p->g_free(uris);
    GVariant* current = p->g_variant_lookup_value(results, "current_filter", VariantType("(sa(us))"));
    if (current != nullptr) {
        for (size_t i = 0; i < filters.size(); i++) {
            GVariant* ours = p->g_variant_ref_sink(PortalFilter(filters[i]));
            bool same = p->g_variant_equal(ours, current);
            p->g_variant_unref(ours);
            if (same) {
                choice->filter = static_cast<int>(i);
                break;
            }
        }
        p->g_variant_unref(current);
    }
    return found;
}

bool PortalWanted()
{
    backend::Backend* b = backend::Current();
    if (PortalFailed || b == nullptr || !b->OffersDesktopServices()) {
        return false;
    }
    const char* setting = std::getenv("ZANSO_FILE_PORTAL");
    if (setting != nullptr && std::strcmp(setting, "0") == 0) {
        return false;
    }
    return SessionBusKnown();
}

PortalOutcome RunPortalChooser(HWND owner, const PortalRequest& request, PortalChoice* choice)
{
    // Loaded here, before the chooser's thread needs it, and not when the program starts.
    const PortalCalls* p = Portal();
    if (p == nullptr) {
        PortalFailed = true;
        return PortalOutcome::Unavailable;
    }
    Call call;
    call.portal = p;
    call.request = request;
    call.cancel = p->g_cancellable_new();
    bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
    if (ownerWasEnabled) {
        EnableWindow(owner, FALSE);
    }
    std::thread chooser(RunChooser, &call);
    // The timer only wakes the loop, so that it sees the answer.
    UINT_PTR poll = SetTimer(nullptr, 0, POLL_MS, Poll);
    user::ModalLoop loop;
    loop.ended = [&call] {
        return call.done.load(std::memory_order_acquire);
    };
    bool quit = !user::RunModalLoop(loop);
    if (quit) {
        p->g_cancellable_cancel(call.cancel);
    }
    chooser.join();
    KillTimer(nullptr, poll);
    p->g_object_unref(call.cancel);
    if (ownerWasEnabled && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    if (quit) {
        return PortalOutcome::Cancelled;
    }
    if (call.outcome == PortalOutcome::Unavailable) {
        PortalFailed = true;
    } else if (call.outcome == PortalOutcome::Chosen) {
        *choice = call.choice;
    }
    return call.outcome;
}

}  // namespace comdlg
