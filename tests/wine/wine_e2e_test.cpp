// The Windows program under Wine on a private Xvfb, driven like a user: it opens the map on its
// command line, paints, saves, changes the map's size in its dialog, hands a file from a second
// start to the first, tells of a file it cannot read, and ends when its window closes. All
// tests share one fresh Wine prefix, made once, whose processes end with the run.
//
// The program is named by ZANSO_WINDOWS_EXE (scripts/test.sh sets it after scripts/windows.sh);
// without it, or without Wine, every test is skipped. With ZANSO_WINE_SHOTS set to a folder,
// the menus, the size dialog and the message box are saved there as pictures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/x11_harness.h"
#include "tests/support/map_files.h"
#include "tests/support/processes.h"
#include "tests/support/scratch.h"
#include "tests/wine/wine_prefix.h"

namespace {

constexpr int CELL = 16;

// The display, the prefix and its server, for the whole run.
class Wine : public testing::Environment {
public:
    void SetUp() override
    {
        const char* exe = getenv("ZANSO_WINDOWS_EXE");
        if (exe == nullptr || *exe == '\0') {
            skip_ = "ZANSO_WINDOWS_EXE names no Windows program";
            return;
        }
        exe_ = exe;
        if (const char* shots = getenv("ZANSO_WINE_SHOTS")) {
            shots_ = shots;
        }
        session_ = std::make_unique<e2e::XSession>(1024, 768);
        if (!session_->Ok()) {
            error_ = "Xvfb did not start: " + session_->Error();
            return;
        }
        prefix_.Start(*session_, &error_);
    }

    void TearDown() override
    {
        prefix_.Stop();
        session_.reset();
    }

    std::string skip_, error_, exe_, shots_;
    std::unique_ptr<e2e::XSession> session_;
    winetest::WinePrefix prefix_;
    int pointerX_ = -1, pointerY_ = -1;  // where the tests last put the pointer
};

Wine* TheWine = static_cast<Wine*>(testing::AddGlobalTestEnvironment(new Wine));

ino_t Inode(const std::string& path)
{
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class WineProgram : public testing::Test {
protected:
    void SetUp() override
    {
        if (!TheWine->skip_.empty()) {
            GTEST_SKIP() << TheWine->skip_;
        }
        ASSERT_TRUE(TheWine->error_.empty()) << TheWine->error_;
    }

    void TearDown() override
    {
        if (HasFailure() && TheWine->session_ != nullptr) {
            Picture(std::string("failed-") + testing::UnitTest::GetInstance()->current_test_info()->name());
        }
        for (pid_t pid : started_) {
            Session().WaitExit(pid, 5000);
        }
    }

    e2e::XSession& Session() { return *TheWine->session_; }

    pid_t Start(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {TheWine->exe_};
        all.insert(all.end(), args.begin(), args.end());
        pid_t pid = TheWine->prefix_.Spawn(all);
        EXPECT_GT(pid, 0);
        if (pid > 0) {
            started_.push_back(pid);
        }
        return pid;
    }

    int WaitExit(pid_t pid, int timeoutMs)
    {
        std::erase(started_, pid);
        return Session().WaitExit(pid, timeoutMs);
    }

    // Opens the map, waits for its window and for the map to be drawn; the window.
    e2e::WindowInfo Open(const std::string& path, pid_t* pid)
    {
        *pid = Start({winetest::WindowsPath(path)});
        std::string name = path.substr(path.rfind('/') + 1);
        e2e::WindowInfo window;
        EXPECT_TRUE(Session().WaitWindow("Zanso  <" + name + ">", 30000, &window)) << name;
        EXPECT_TRUE(FindCellOrigin(window)) << "no grid drawn";
        return window;
    }

    bool FindCellOrigin(const e2e::WindowInfo& window)
    {
        for (int attempt = 0; attempt < 100; attempt++) {
            if (winetest::FindMapGrid(Session().Capture(window), &gridX_, &gridY_)) {
                return true;
            }
            usleep(100000);
        }
        return false;
    }

    // Keys go to the window under the pointer, as there is no window manager to give the
    // focus. The pointer is moved only when it is not there already, since a move that goes
    // nowhere is never reported as done.
    void Keys(const e2e::WindowInfo& window, const std::string& keys)
    {
        int x = window.x + window.width - 2, y = window.y + 2;
        if (x != TheWine->pointerX_ || y != TheWine->pointerY_) {
            Session().MovePointer(window, window.width - 2, 2);
            TheWine->pointerX_ = x;
            TheWine->pointerY_ = y;
        }
        Session().Key(keys);
    }

    void Click(const e2e::WindowInfo& window, int x, int y)
    {
        Session().Click(window, x, y);
        TheWine->pointerX_ = window.x + x;
        TheWine->pointerY_ = window.y + y;
    }

    // Saves with Ctrl+S and waits until the file has been replaced; its bytes.
    std::string Save(const e2e::WindowInfo& window, const std::string& path)
    {
        ino_t before = Inode(path);
        Keys(window, "ctrl+s");
        for (int k = 0; k < 100 && Inode(path) == before; k++) {
            usleep(100000);
        }
        EXPECT_NE(Inode(path), before) << "Ctrl+S did not save " << path;
        return support::GetFile(path);
    }

    void Close(const e2e::WindowInfo& window, pid_t pid)
    {
        Session().RequestClose(window);
        EXPECT_EQ(WaitExit(pid, 15000), 0);
    }

    void Picture(const std::string& name)
    {
        if (!TheWine->shots_.empty()) {
            Session().CaptureScreen().SavePng(TheWine->shots_ + "/" + name + ".png");
        }
    }

    std::vector<pid_t> started_;
    int gridX_ = 0, gridY_ = 0;
};

std::string Bytes(const std::vector<unsigned char>& v)
{
    return std::string(v.begin(), v.end());
}

// The width and height a map file's header gives, as "W x H", so that a failure reads well.
std::string SizeOf(const std::string& file)
{
    if (file.size() < 14) {
        return "no map (" + std::to_string(file.size()) + " bytes)";
    }
    auto value = [&](size_t at) {
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(file[at])) |
                                    static_cast<uint32_t>(static_cast<unsigned char>(file[at + 1])) << 8 |
                                    static_cast<uint32_t>(static_cast<unsigned char>(file[at + 2])) << 16 |
                                    static_cast<uint32_t>(static_cast<unsigned char>(file[at + 3])) << 24);
    };
    return std::to_string(value(6)) + " x " + std::to_string(value(10));
}

TEST_F(WineProgram, OpensTheMapOnItsCommandLineSavesItByteForByteAndEndsWhenClosed)
{
    std::vector<unsigned char> map =
        testmap::MapBytes(20, 15, {{0, 0, 1}, {5, 3, 17}, {19, 14, 44}, {7, 7, 40}});
    std::string path = support::ProcessScratch().Path("open.map");
    ASSERT_TRUE(support::PutFile(path, Bytes(map)));
    pid_t pid;
    e2e::WindowInfo window = Open(path, &pid);
    EXPECT_EQ(Save(window, path), Bytes(map));
    Close(window, pid);
}

TEST_F(WineProgram, AClickInDrawModePaintsChipOne)
{
    std::string path = testmap::WriteMap("click.map", 12, 10, {});
    pid_t pid;
    e2e::WindowInfo window = Open(path, &pid);
    Click(window, gridX_ + 3 * CELL + 8, gridY_ + 2 * CELL + 8);
    std::string saved = Save(window, path);
    EXPECT_EQ(saved, Bytes(testmap::MapBytes(12, 10, {{3, 2, 1}})));
    Close(window, pid);
}

TEST_F(WineProgram, TheSizeDialogOpensFromTheEditMenuAndChangesTheMap)
{
    std::string path = testmap::WriteMap("size.map", 20, 15, {});
    pid_t pid;
    e2e::WindowInfo window = Open(path, &pid);
    // A key that arrives before the menu is up goes to the main window instead, so the menu is
    // opened again, a few times, until the dialog shows.
    e2e::WindowInfo dialog;
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; attempt++) {
        Keys(window, "alt+e");
        usleep(700000);
        if (attempt == 0) {
            Picture("edit-menu");
        }
        Session().Key("z");
        shown = Session().WaitWindow("マップサイズの設定", 5000, &dialog);
        if (!shown) {
            Session().Key("Escape");
        }
    }
    ASSERT_TRUE(shown) << "the size dialog did not open from the Edit menu";
    usleep(500000);
    Picture("size-dialog");
    // The focus starts on OK; two tabs reach the width list, whose next entry is 21, and
    // Enter presses OK.
    Keys(dialog, "Tab Tab Down");
    usleep(300000);
    Keys(dialog, "Return");
    for (int k = 0; k < 100 && !Session().FindWindows("マップサイズの設定").empty(); k++) {
        usleep(100000);
    }
    EXPECT_TRUE(Session().FindWindows("マップサイズの設定").empty()) << "the dialog did not close";
    std::string saved = Save(window, path);
    EXPECT_EQ(SizeOf(saved), "21 x 15");
    EXPECT_EQ(saved, Bytes(testmap::MapBytes(21, 15, {})));
    Close(window, pid);
}

TEST_F(WineProgram, ASecondStartHandsItsFileOverAndEnds)
{
    std::string first = testmap::WriteMap("first.map", 20, 20, {});
    std::string second = testmap::WriteMap("second.map", 30, 8, {{1, 1, 2}});
    pid_t pid;
    e2e::WindowInfo window = Open(first, &pid);
    pid_t other = Start({winetest::WindowsPath(second)});
    EXPECT_EQ(WaitExit(other, 30000), 0);
    e2e::WindowInfo handed;
    EXPECT_TRUE(Session().WaitWindow("Zanso  <second.map>", 10000, &handed));
    EXPECT_EQ(handed.id, window.id);
    Close(window, pid);
}

TEST_F(WineProgram, AFileThatCannotBeReadIsToldAndEnterEndsTheProgram)
{
    std::string path = support::ProcessScratch().Path("bad.map");
    ASSERT_TRUE(support::PutFile(path, "not a map at all"));
    pid_t pid = Start({winetest::WindowsPath(path)});
    e2e::WindowInfo box;
    bool shown = false;
    for (int k = 0; k < 300 && !shown; k++) {
        for (const e2e::WindowInfo& w : Session().FindWindows("Zanso")) {
            if (w.title == "Zanso" && w.mapped) {
                box = w;
                shown = true;
            }
        }
        usleep(100000);
    }
    ASSERT_TRUE(shown) << "no message box";
    usleep(300000);
    Picture("message-box");
    Keys(box, "Return");
    EXPECT_EQ(WaitExit(pid, 15000), 0);
}

}  // namespace
