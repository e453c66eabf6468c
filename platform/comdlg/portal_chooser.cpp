// The desktop's file chooser through its portal. libportal answers on a GLib main loop, which
// runs here on a thread of its own with a context of its own, so that the program's thread
// goes on serving its windows in a modal loop of the layer while the chooser is open. The two
// threads share only the request, which the chooser's thread reads, and the outcome, which it
// writes before it says it is done.
#include "portal_chooser_internal.h"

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

namespace {

// How long the portal may take to say that it is there (starting it, if need be).
constexpr int PROBE_TIMEOUT_MS = 3000;
// How often the program's loop looks whether the chooser has answered.
constexpr UINT POLL_MS = 50;

constexpr char PORTAL_NAME[] = "org.freedesktop.portal.Desktop";
constexpr char PORTAL_PATH[] = "/org/freedesktop/portal/desktop";
constexpr char CHOOSER_INTERFACE[] = "org.freedesktop.portal.FileChooser";

bool PortalFailed = false;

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
bool ChooserAnswers()
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return false;
    }
    // GLib's shared connection would end the program when the bus goes away.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, PORTAL_NAME, PORTAL_PATH, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", CHOOSER_INTERFACE, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        PROBE_TIMEOUT_MS, nullptr, &error);
    g_object_unref(bus);
    g_clear_error(&error);
    if (reply == nullptr) {
        return false;
    }
    g_variant_unref(reply);
    return true;
}

struct Call {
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
    XdpPortal* portal = XDP_PORTAL(source);
    GError* error = nullptr;
    GVariant* results = call->request.save ? xdp_portal_save_file_finish(portal, result, &error)
                                           : xdp_portal_open_file_finish(portal, result, &error);
    if (results != nullptr) {
        call->choice.filter = call->request.filter;
        call->outcome = ReadPortalResults(results, call->request.filters, &call->choice)
                            ? PortalOutcome::Chosen
                            : PortalOutcome::Unavailable;
        g_variant_unref(results);
    } else {
        // The user's cancel comes as a cancelled call; anything else is a failure of the
        // portal, after which the layer's own dialog is shown.
        call->outcome = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ? PortalOutcome::Cancelled
                                                                                 : PortalOutcome::Unavailable;
    }
    g_clear_error(&error);
    g_main_loop_quit(call->loop);
}

void RunChooser(Call* call)
{
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    if (ChooserAnswers()) {
        XdpPortal* portal = xdp_portal_new();
        call->loop = g_main_loop_new(context, FALSE);
        const PortalRequest& r = call->request;
        GVariant* filters = r.filters.empty() ? nullptr : PortalFilters(r.filters);
        GVariant* current = r.filter >= 0 && r.filter < static_cast<int>(r.filters.size())
                                ? PortalFilter(r.filters[static_cast<size_t>(r.filter)])
                                : nullptr;
        if (r.save) {
            xdp_portal_save_file(portal, nullptr, r.title.c_str(), r.name.empty() ? nullptr : r.name.c_str(),
                                 r.folder.empty() ? nullptr : r.folder.c_str(), nullptr, filters, current,
                                 nullptr, XDP_SAVE_FILE_FLAG_NONE, call->cancel, Answered, call);
        } else {
            xdp_portal_open_file(portal, nullptr, r.title.c_str(), filters, current, nullptr,
                                 XDP_OPEN_FILE_FLAG_NONE, call->cancel, Answered, call);
        }
        g_main_loop_run(call->loop);
        g_main_loop_unref(call->loop);
        g_object_unref(portal);
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    call->done.store(true, std::memory_order_release);
}

void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD) {}

GVariant* PatternList(const Filter& filter)
{
    GVariantBuilder patterns;
    g_variant_builder_init(&patterns, G_VARIANT_TYPE("a(us)"));
    for (const std::string& p : filter.patterns) {
        g_variant_builder_add(&patterns, "(us)", 0u, PortalGlob(p).c_str());
    }
    return g_variant_builder_end(&patterns);
}

}  // namespace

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
    return g_variant_new("(s@a(us))", filter.text.c_str(), PatternList(filter));
}

GVariant* PortalFilters(const std::vector<Filter>& filters)
{
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa(us))"));
    for (const Filter& f : filters) {
        g_variant_builder_add_value(&list, PortalFilter(f));
    }
    return g_variant_builder_end(&list);
}

bool ReadPortalResults(GVariant* results, const std::vector<Filter>& filters, PortalChoice* choice)
{
    if (results == nullptr || !g_variant_is_of_type(results, G_VARIANT_TYPE_VARDICT)) {
        return false;
    }
    const char** uris = nullptr;
    bool found = false;
    if (g_variant_lookup(results, "uris", "^a&s", &uris) && uris != nullptr && uris[0] != nullptr) {
        gchar* path = g_filename_from_uri(uris[0], nullptr, nullptr);
        if (path != nullptr) {
            choice->path = path;
            found = !choice->path.empty();
            g_free(path);
        }
    }
    g_free(uris);
    GVariant* current = g_variant_lookup_value(results, "current_filter", G_VARIANT_TYPE("(sa(us))"));
    if (current != nullptr) {
        for (size_t i = 0; i < filters.size(); i++) {
            GVariant* ours = g_variant_ref_sink(PortalFilter(filters[i]));
            bool same = g_variant_equal(ours, current);
            g_variant_unref(ours);
            if (same) {
                choice->filter = static_cast<int>(i);
                break;
            }
        }
        g_variant_unref(current);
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
    Call call;
    call.request = request;
    call.cancel = g_cancellable_new();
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
        g_cancellable_cancel(call.cancel);
    }
    chooser.join();
    KillTimer(nullptr, poll);
    g_object_unref(call.cancel);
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
