// The desktop's file chooser through its portal, without a desktop: the translation of the
// dialogs' filters and of the portal's results, the loading of the library, the fallback when
// there is no session bus or no portal on it, and a whole exchange with a small stand-in portal
// on a bus of the test's own.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/backend/headless/headless.h"
#include "platform/comdlg/portal_chooser_internal.h"
#include "tests/support/processes.h"
#include "tests/support/scratch.h"

namespace {

using comdlg::Filter;

// Each filter is a text and its pattern, each ended by a zero byte. The last written \0 and the
// literal's own terminator together make the empty entry that closes the list. Index 0 is the map
// filter and index 1 takes all files; the tests below rely on that order.
const char FILTER_SPEC[] = "マップファイル (*.map)\0*.map\0すべてのファイル (*.*)\0*.*\0";

// Sinks the value before printing, so a floating result can be passed straight in and is released
// here. With FALSE the text carries no type annotations, which is why the expected strings show 0
// and not uint32 0.
std::string Printed(GVariant* value)
{
    GVariant* owned = g_variant_ref_sink(value);
    gchar* text = g_variant_print(owned, FALSE);
    std::string out = text;
    g_free(text);
    g_variant_unref(owned);
    return out;
}

TEST(PortalTranslation, PatternsBecomeGlobsThatMatchEitherCase)
{
    // A letter becomes a bracket pair of both cases, and an opening bracket is itself bracketed so
    // that it loses its meaning in a glob: "a[1].x" gives "[aA]", "[[]", "1]." and "[xX]". Digits,
    // wildcards and characters outside ASCII pass unchanged. "*.*" turns into "*" because as a
    // glob it would miss names without a dot.
    const std::pair<const char*, const char*> cases[] = {
        {"*.map", "*.[mM][aA][pP]"},
        {"*.*", "*"},
        {"*", "*"},
        {"level?.MAP", "[lL][eE][vV][eE][lL]?.[mM][aA][pP]"},
        {"a[1].x", "[aA][[]1].[xX]"},
        {"地図*.map", "地図*.[mM][aA][pP]"},
    };
    for (const auto& [pattern, glob] : cases) {
        EXPECT_EQ(comdlg::PortalGlob(pattern), glob) << pattern;
    }
}

TEST(PortalTranslation, FiltersGoOutAsTheirTextWithGlobs)
{
    std::vector<Filter> filters = comdlg::ParseFilters(FILTER_SPEC);
    // In the portal's format a filter is its text and a list of pairs, where the number 0 says
    // that the string after it is a glob and not a MIME type.
    EXPECT_EQ(
        Printed(comdlg::PortalFilters(filters)),
        "[('マップファイル (*.map)', [(0, '*.[mM][aA][pP]')]), ('すべてのファイル (*.*)', [(0, '*')])]");
    EXPECT_EQ(Printed(comdlg::PortalFilter(filters[1])), "('すべてのファイル (*.*)', [(0, '*')])");
}

TEST(PortalTranslation, ResultsComeBackAsAPathAndTheFilterChosen)
{
    std::vector<Filter> filters = comdlg::ParseFilters(FILTER_SPEC);
    // Builds a Response dictionary, leaving out a key whose argument is null. Adding a floating
    // `current` hands it to the dictionary, so each case's value serves for one call. The result
    // is sunk here and the caller must unref it.
    auto results = [&](const char* uri, GVariant* current) {
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
        if (uri != nullptr) {
            const char* uris[] = {uri, nullptr};
            g_variant_builder_add(&b, "{sv}", "uris", g_variant_new_strv(uris, -1));
        }
        if (current != nullptr) {
            g_variant_builder_add(&b, "{sv}", "current_filter", current);
        }
        return g_variant_ref_sink(g_variant_builder_end(&b));
    };
    struct Case {
        const char* uri;
        GVariant* current;
        bool found;
        std::string path;
        int filter;
    } cases[] = {
        {"file:///tmp/two%20words/%E5%9C%B0%E5%9B%B3.map", comdlg::PortalFilter(filters[1]), true,
         "/tmp/two words/地図.map", 1},
        // A filter that is not one of ours leaves the one shown first.
        {"file:///tmp/a.map", g_variant_new_parsed("('Other', [(uint32 0, '*.txt')])"), true, "/tmp/a.map",
         0},
        {"file:///tmp/b", nullptr, true, "/tmp/b", 0},
        {"https://example.invalid/a.map", nullptr, false, "", 0},
        {nullptr, nullptr, false, "", 0},
    };
    for (const Case& c : cases) {
        GVariant* r = results(c.uri, c.current);
        // A fresh choice for each case, so that a path or filter left by the case before cannot
        // pass for this one's result; the refused cases expect an empty path and filter 0.
        comdlg::PortalChoice choice;
        EXPECT_EQ(comdlg::ReadPortalResults(r, filters, &choice), c.found) << (c.uri ? c.uri : "none");
        EXPECT_EQ(choice.path, c.path);
        EXPECT_EQ(choice.filter, c.filter);
        g_variant_unref(r);
    }
}

// The chooser is reached only through the loaded library: without the file, or with a library
// that lacks any of the calls it makes, there is no portal rather than one that would call
// through a missing function. (That the real library has them all, the tests below show.)
TEST(PortalLibrary, AMissingFileOrAMissingCallMeansNoPortal)
{
    EXPECT_EQ(comdlg::LoadPortalCalls("libzanso-no-such-portal.so.1"), nullptr);
    // GLib alone has the calls on variants, but neither the bus's nor the portal's.
    EXPECT_EQ(comdlg::LoadPortalCalls("libglib-2.0.so.0"), nullptr);
}

// A session bus of the test's own, with no services but what the test puts on it.
class PrivateBus : public testing::Test {
protected:
    // The order matters: the folders and the configuration must exist before the daemon reads
    // them, and the address is published only once the socket is there. If an assertion fails on
    // the way, the test body is skipped but TearDown still runs.
    void SetUp() override
    {
        headless::Install();
        folder_ = support::ProcessScratch().Path("bus");
        mkdir(folder_.c_str(), 0700);
        // Left empty, so the daemon has nothing it could start on demand: a call to the portal's
        // name fails unless a test has claimed that name.
        mkdir((folder_ + "/services").c_str(), 0700);
        std::string config = folder_ + "/bus.conf";
        // The policy lets a client own whatever name it asks for, which FakePortalService needs in
        // order to claim the portal's.
        ASSERT_TRUE(support::PutFile(
            config,
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:path=" +
                folder_ + "/socket</listen><servicedir>" + folder_ +
                "/services</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
                "eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/>"
                "<allow own=\"*\"/></policy></busconfig>\n"));
        std::string error;
        support::SpawnOptions quiet;
        quiet.quietStderr = true;
        // With --nofork the daemon stays the process that was spawned, so daemon_ is the id
        // TearDown has to stop.
        daemon_ = support::Spawn("dbus-daemon", {"--config-file=" + config, "--nofork"}, &error, quiet);
        ASSERT_GT(daemon_, 0) << error;
        struct stat status;
        // Polls for the socket for up to 250 x 20 ms, about 5 seconds, and goes on as soon as it
        // appears.
        for (int i = 0; i < 250 && stat((folder_ + "/socket").c_str(), &status) != 0; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(stat((folder_ + "/socket").c_str(), &status), 0) << "the bus did not come up";
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder_ + "/socket").c_str(), 1);
    }
    void TearDown() override
    {
        // Still -1 when SetUp gave up before it started the daemon.
        if (daemon_ > 0) {
            support::Stop(daemon_, 5000);
        }
    }
    // Runs one chooser exchange with the two filters of FILTER_SPEC and times it. `took` is set
    // whatever the outcome, so the fallback tests can check how long a failure lasted.
    comdlg::PortalOutcome Choose(comdlg::PortalChoice* choice, std::chrono::milliseconds* took)
    {
        comdlg::PortalRequest request;
        request.title = "ファイルを開く";
        request.filters = comdlg::ParseFilters(FILTER_SPEC);
        auto start = std::chrono::steady_clock::now();
        comdlg::PortalOutcome outcome = comdlg::RunPortalChooser(nullptr, request, choice);
        *took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        return outcome;
    }
    std::string folder_;
    pid_t daemon_ = -1;
};

TEST_F(PrivateBus, TheHeadlessDisplayNeverAsksTheDesktop)
{
    // SetUp has a session bus running at this point, so a refusal cannot be put down to a missing
    // bus.
    EXPECT_FALSE(comdlg::PortalWanted());
}

TEST_F(PrivateBus, ABusWithoutThePortalFallsBackAtOnce)
{
    comdlg::PortalChoice choice;
    std::chrono::milliseconds took;
    EXPECT_EQ(Choose(&choice, &took), comdlg::PortalOutcome::Unavailable);
    // The bound tells an immediate error from a call that sits out its reply timeout, which is 25
    // seconds by default in GDBus.
    EXPECT_LT(took.count(), 2000);
}

TEST_F(PrivateBus, ABusThatIsNotThereFallsBackAtOnce)
{
    // Replaces the address SetUp published with a path where nothing listens, so the connection
    // itself fails; the next test's SetUp sets the address again.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder_ + "/no-such-socket").c_str(), 1);
    comdlg::PortalChoice choice;
    std::chrono::milliseconds took;
    EXPECT_EQ(Choose(&choice, &took), comdlg::PortalOutcome::Unavailable);
    EXPECT_LT(took.count(), 2000);
}

// The portal's file chooser as far as the exchange goes: OpenFile answers with a request
// object, on which the chosen file follows as the Response signal.
constexpr char FAKE_PORTAL_XML[] =
    "<node><interface name='org.freedesktop.portal.FileChooser'>"
    "<method name='OpenFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<property name='version' type='u' access='read'/></interface></node>";

// The test fills in uri and response, which FakeCall sends back, and reads the asked fields, which
// FakeCall fills from the request. The service keeps a plain pointer to it, so it must be declared
// before the service and outlive it.
struct FakePortal {
    std::string uri;
    guint32 response = 0;
    std::string askedTitle;
    std::string askedFilter;
};

// Runs on the service's thread, inside its main loop. It records what was asked, replies with the
// request object's path and then sends the Response signal on that object.
void FakeCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
              GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
{
    FakePortal* fake = static_cast<FakePortal*>(data);
    if (std::string(method) != "OpenFile") {
        // An invocation is answered exactly once and the answering call takes it over, hence the
        // return straight after.
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                   "");
        return;
    }
    const gchar* title = nullptr;
    GVariant* options = nullptr;
    // The first string is skipped. The title is borrowed from `parameters`, while `options` is a
    // new reference that must be released below.
    g_variant_get(parameters, "(&s&s@a{sv})", nullptr, &title, &options);
    fake->askedTitle = title;
    // Stays "t" when the caller sent no handle_token, since a failed lookup leaves the variable
    // alone.
    const gchar* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    GVariant* current = g_variant_lookup_value(options, "current_filter", nullptr);
    if (current != nullptr) {
        gchar* printed = g_variant_print(current, FALSE);
        fake->askedFilter = printed;
        g_free(printed);
        g_variant_unref(current);
    }
    // The request path follows from the caller's unique name and token, so a caller can work it
    // out and subscribe before it calls. The colon is dropped and dots become underscores: ":1.5"
    // with token "t" gives ".../request/1_5/t".
    std::string name = sender + 1;
    for (char& c : name) {
        c = c == '.' ? '_' : c;
    }
    std::string request = "/org/freedesktop/portal/desktop/request/" + name + "/" + token;
    // Only now, because `token` may point into the options and the path above has just copied it.
    g_variant_unref(options);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    const char* uris[] = {fake->uri.c_str(), nullptr};
    g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, -1));
    // Sent to the caller alone, and after the reply, so the path arrives before the signal. The
    // uri goes along with every response code, so only the code tells a choice from a cancel.
    g_dbus_connection_emit_signal(bus, sender, request.c_str(), "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(u@a{sv})", fake->response, g_variant_builder_end(&results)),
                                  nullptr);
}

GVariant* FakeProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                       gpointer)
{
    return g_variant_new_uint32(3);
}

// Serves the fake portal on a connection and a main loop of its own until stopped.
class FakePortalService {
public:
    explicit FakePortalService(FakePortal* fake) : fake_(fake)
    {
        // Started in the body and not in the initialiser list: thread_ is declared before the
        // atomics, and Run must not set them before they are initialised. The wait below lasts up
        // to about 5 seconds; after a failure Ready() stays false.
        thread_ = std::thread([this] { Run(); });
        for (int i = 0; i < 250 && !ready_; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~FakePortalService()
    {
        // Each path through Run sets loop_ or failed_, so the wait ends. Looking at loop_ too
        // early would find null, send no quit and leave the join waiting for a loop that starts
        // later.
        while (loop_ == nullptr && thread_.joinable() && !failed_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (loop_ != nullptr) {
            g_main_loop_quit(loop_);
        }
        thread_.join();
    }
    bool Ready() const { return ready_; }

private:
    void Run()
    {
        GMainContext* context = g_main_context_new();
        // GDBus delivers an object's calls to the context that was the thread's default when the
        // object was registered. Without this push they would go to the global context, which this
        // thread does not run.
        g_main_context_push_thread_default(context);
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        // A connection of its own, not the process's shared one, so the fake portal is a separate
        // peer on the bus. The message bus flag makes it register there and receive the unique
        // name it needs to own others.
        GDBusConnection* bus = address == nullptr
                                   ? nullptr
                                   : g_dbus_connection_new_for_address_sync(
                                         address,
                                         GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                         nullptr, nullptr, &error);
        g_free(address);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(FAKE_PORTAL_XML, nullptr);
        static const GDBusInterfaceVTable vtable = {FakeCall, FakeProperty, nullptr, {}};
        if (bus == nullptr || node == nullptr ||
            g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", node->interfaces[0],
                                              &vtable, fake_, nullptr, nullptr) == 0) {
            failed_ = true;
        } else {
            // The name is claimed only after the object is registered, so whoever finds the portal
            // by name also finds the object behind it.
            GVariant* owned = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE,
                2000, nullptr, nullptr);
            if (owned != nullptr) {
                g_variant_unref(owned);
                loop_ = g_main_loop_new(context, FALSE);
                // Set once the name request has been answered, so the test does not call the
                // chooser before that.
                ready_ = true;
                g_main_loop_run(loop_);
            } else {
                failed_ = true;
            }
        }
        g_clear_error(&error);
        if (node != nullptr) {
            g_dbus_node_info_unref(node);
        }
        if (bus != nullptr) {
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        // The pop must come from the thread that pushed the context, and before the last reference
        // to it is dropped.
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }
    FakePortal* fake_;
    std::thread thread_;
    // Written by the service thread and polled by the test's thread in the constructor and
    // destructor, hence atomic.
    std::atomic<GMainLoop*> loop_{nullptr};
    std::atomic<bool> ready_{false};
    std::atomic<bool> failed_{false};
};

TEST_F(PrivateBus, TheDesktopsChooserHandsBackThePathAndACancelIsACancel)
{
    FakePortal fake;
    fake.uri = "file:///tmp/chosen%20one.map";
    FakePortalService service(&fake);
    ASSERT_TRUE(service.Ready());
    comdlg::PortalChoice choice;
    std::chrono::milliseconds took;
    ASSERT_EQ(Choose(&choice, &took), comdlg::PortalOutcome::Chosen);
    EXPECT_EQ(choice.path, "/tmp/chosen one.map");
    // The fake sends no current_filter back, so the choice stays on the first filter.
    EXPECT_EQ(choice.filter, 0);
    EXPECT_EQ(fake.askedTitle, "ファイルを開く");
    EXPECT_EQ(fake.askedFilter, "('マップファイル (*.map)', [(0, '*.[mM][aA][pP]')])");
    // The same service answers again with only the code changed; the uri is still sent, so the
    // outcome has to come from the code.
    fake.response = 1;
    EXPECT_EQ(Choose(&choice, &took), comdlg::PortalOutcome::Cancelled);
    // Any other answer is a failure of the portal: the layer's own dialog takes over.
    fake.response = 2;
    EXPECT_EQ(Choose(&choice, &took), comdlg::PortalOutcome::Unavailable);
}

}  // namespace
