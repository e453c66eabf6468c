// The program's windows on a desktop, with the window manager Debian ships (openbox) and with
// none: what each kind of window says it is, the keyboard given to each dialog and message
// box that comes up and back to the main window when it goes, and the start-up error box
// answered from the keyboard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/x11_harness.h"
#include "tests/support/layout.h"

namespace {

using namespace support::layout;

constexpr char OPEN_TITLE[] = "ファイルを開く";
constexpr char SIZE_TITLE[] = "マップサイズの設定";

enum class Desktop { Bare, Openbox };

std::string Name(const testing::TestParamInfo<Desktop>& info)
{
    return info.param == Desktop::Openbox ? "Openbox" : "NoWindowManager";
}

bool Has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

class OnADesktop : public e2e::ProgramTest, public testing::WithParamInterface<Desktop> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        if (GetParam() == Desktop::Openbox) {
            ASSERT_TRUE(session_.StartWindowManager()) << session_.Error();
        }
    }

    // The program with its main window, and the pointer away from every window, so that the
    // keys reach a window only through the focus the program and the desktop give it.
    void Start(const std::vector<std::string>& args = {})
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::Start(args));
        e2e::WindowInfo corner;
        session_.MovePointer(corner, 1020, 760);
        ASSERT_TRUE(session_.WaitFocus(window_, 5000)) << "the main window came up without the keyboard";
    }

    // Waits for a mapped window whose title is exactly the text, other than the main window.
    bool WaitTitled(const std::string& title, e2e::WindowInfo* found, int timeoutMs = 5000)
    {
        double deadline = e2e::NowMs() + timeoutMs;
        while (e2e::NowMs() < deadline) {
            for (const e2e::WindowInfo& w : session_.FindWindows(title)) {
                if (w.title == title && w.mapped && w.id != window_.id) {
                    *found = w;
                    return true;
                }
            }
            usleep(10000);
        }
        return false;
    }

    bool WaitGone(const e2e::WindowInfo& window, int timeoutMs = 5000)
    {
        double deadline = e2e::NowMs() + timeoutMs;
        e2e::WindowInfo now = window;
        while (e2e::NowMs() < deadline) {
            if (!session_.Refresh(&now) || !now.mapped) {
                return true;
            }
            usleep(10000);
        }
        return false;
    }

    // Opens a dialog with the keys, checks that it has the keyboard, closes it with Escape and
    // checks that the keyboard is back with the main window.
    void OpenAndClose(const std::string& keys, const std::string& title, e2e::WindowInfo* shown = nullptr)
    {
        session_.Key(keys);
        e2e::WindowInfo dialog;
        ASSERT_TRUE(WaitTitled(title, &dialog)) << "no window " << title << " after " << keys;
        EXPECT_TRUE(session_.WaitFocus(dialog, 3000)) << title << " came up without the keyboard";
        if (shown != nullptr) {
            *shown = dialog;
        }
        session_.Key("Escape");
        ASSERT_TRUE(WaitGone(dialog)) << title << " did not close on Escape";
        EXPECT_TRUE(session_.WaitFocus(window_, 3000)) << "the keyboard did not come back after " << title;
    }
};

TEST_P(OnADesktop, EachDialogAndBoxTakesTheKeyboardAndGivesItBackToTheMainWindow)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenAndClose("ctrl+o", OPEN_TITLE));
    // Twice: the keys reach the main window after the first dialog has gone.
    ASSERT_NO_FATAL_FAILURE(OpenAndClose("ctrl+o", OPEN_TITLE));
    ASSERT_NO_FATAL_FAILURE(OpenAndClose("alt+e z", SIZE_TITLE));
    // New asks first in a message box; Escape cancels it.
    ASSERT_NO_FATAL_FAILURE(OpenAndClose("ctrl+n", "Zanso"));
    ASSERT_NO_FATAL_FAILURE(OpenAndClose("ctrl+o", OPEN_TITLE));
}

TEST_P(OnADesktop, EachKindOfWindowSaysWhatItIs)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(session_.AtomNames(window_, "_NET_WM_WINDOW_TYPE"),
              std::vector<std::string>{"_NET_WM_WINDOW_TYPE_NORMAL"});
    EXPECT_EQ(session_.WindowNamed(window_, "WM_TRANSIENT_FOR"), 0u);
    EXPECT_EQ(session_.GroupLeader(window_), window_.id);

    struct Case {
        const char* keys;
        const char* title;
    } cases[] = {{"alt+e z", SIZE_TITLE}, {"ctrl+o", OPEN_TITLE}, {"ctrl+n", "Zanso"}};
    for (const Case& c : cases) {
        session_.Key(c.keys);
        e2e::WindowInfo dialog;
        ASSERT_TRUE(WaitTitled(c.title, &dialog)) << c.title;
        EXPECT_EQ(session_.AtomNames(dialog, "_NET_WM_WINDOW_TYPE"),
                  std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"})
            << c.title;
        EXPECT_EQ(session_.WindowNamed(dialog, "WM_TRANSIENT_FOR"), window_.id) << c.title;
        EXPECT_EQ(session_.GroupLeader(dialog), window_.id) << c.title;
        EXPECT_TRUE(Has(session_.AtomNames(dialog, "_NET_WM_STATE"), "_NET_WM_STATE_MODAL")) << c.title;
        // Moves and closes only: no resizing, minimising or maximising.
        std::vector<long> motif = session_.Values(dialog, "_MOTIF_WM_HINTS");
        ASSERT_GE(motif.size(), 3u) << c.title;
        EXPECT_EQ(motif[1], 4 | 32) << c.title;
        if (GetParam() == Desktop::Openbox) {
            // What the window manager offers the user for it.
            std::vector<std::string> actions = session_.AtomNames(dialog, "_NET_WM_ALLOWED_ACTIONS");
            EXPECT_TRUE(Has(actions, "_NET_WM_ACTION_CLOSE")) << c.title;
            EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ")) << c.title;
            EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_RESIZE")) << c.title;
            session_.CaptureScreen().SavePng(testing::TempDir() + "openbox_" + std::to_string(&c - cases) +
                                             ".png");
        }
        session_.Key("Escape");
        ASSERT_TRUE(WaitGone(dialog)) << c.title;
        ASSERT_TRUE(session_.WaitFocus(window_, 3000)) << c.title;
    }

    // A menu is a popup menu the window manager leaves alone.
    session_.Key("alt+e");
    e2e::WindowInfo menu;
    double deadline = e2e::NowMs() + 5000;
    while (menu.id == 0 && e2e::NowMs() < deadline) {
        for (const e2e::WindowInfo& w : session_.FindWindows("")) {
            if (w.mapped && w.overrideRedirect &&
                Has(session_.AtomNames(w, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_POPUP_MENU")) {
                menu = w;
            }
        }
        usleep(10000);
    }
    ASSERT_NE(menu.id, 0u) << "no popup menu came up";
    EXPECT_EQ(session_.WindowNamed(menu, "WM_TRANSIENT_FOR"), window_.id);
    EXPECT_TRUE(session_.WaitFocus(window_, 1000)) << "the menu took the keyboard";
    session_.Key("Escape");
}

TEST_P(OnADesktop, TheStartUpErrorBoxTakesTheKeyboardAndEnterEndsTheProgram)
{
    pid_t pid = session_.Spawn(ZANSO_BINARY, {"/nonexistent/folder/map.map"});
    ASSERT_GT(pid, 0) << session_.Error();
    e2e::WindowInfo corner;
    session_.MovePointer(corner, 1020, 760);
    e2e::WindowInfo box;
    ASSERT_TRUE(session_.WaitWindow("Zanso", 10000, &box)) << "no message box";
    EXPECT_TRUE(session_.WaitFocus(box, 3000)) << "the box came up without the keyboard";
    if (GetParam() == Desktop::Openbox) {
        session_.CaptureScreen().SavePng(testing::TempDir() + "openbox_startup_error.png");
    }
    session_.Key("Return");
    EXPECT_EQ(session_.WaitExit(pid, 5000), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, OnADesktop, testing::Values(Desktop::Bare, Desktop::Openbox), Name);

class WithoutAWindowManager : public e2e::ProgramTest {};

TEST_F(WithoutAWindowManager, AClickOnTheMainWindowGivesItTheKeyboardBack)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    ASSERT_TRUE(session_.WaitFocus(window_, 3000));
    session_.Key("ctrl+o");
    e2e::WindowInfo dialog;
    ASSERT_TRUE(session_.WaitWindow(OPEN_TITLE, 5000, &dialog));
    session_.Key("Escape");
    ASSERT_TRUE(session_.WaitFocus(window_, 3000));
    // The keyboard gone elsewhere, as after another program held it; the click lands in the
    // view beyond the map, where it changes nothing.
    session_.Unfocus();
    session_.Click(window_, window_.width - 8, window_.height - 8);
    ASSERT_TRUE(session_.WaitFocus(window_, 3000)) << "the click did not give the window the keyboard";
    session_.Key("ctrl+o");
    EXPECT_TRUE(session_.WaitWindow(OPEN_TITLE, 5000, &dialog)) << "the keys did not reach the window";
    session_.Key("Escape");
}

}  // namespace
