// The file commands on a real X display with the program's own dialogs: a map saved through
// Save As by a typed name, opened again by choosing it in the Open dialog's list, the
// question before a read-only file is replaced, and a file dropped on the window by XDND.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/x11_harness.h"
#include "tests/support/layout.h"
#include "tests/support/map_files.h"

namespace {

using namespace support::layout;
using testmap::WriteMap;

constexpr char SAVE_TITLE[] = "名前を付けて保存";
constexpr char OPEN_TITLE[] = "ファイルを開く";

class RealFiles : public e2e::ProgramTest {
protected:
    void Start(const std::vector<std::string>& args)
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::Start(args));
        ASSERT_TRUE(session_.WaitFocus(window_, 3000)) << "the main window came up without the keyboard";
    }

    // Waits for a window whose title is exactly the text, other than the main window when
    // asked to leave it out.
    bool WaitTitled(const std::string& title, e2e::WindowInfo* found, int timeoutMs = 5000,
                    unsigned long notThis = 0)
    {
        double deadline = e2e::NowMs() + timeoutMs;
        while (e2e::NowMs() < deadline) {
            for (const e2e::WindowInfo& w : session_.FindWindows(title)) {
                if (w.title == title && w.mapped && w.id != notThis) {
                    *found = w;
                    return true;
                }
            }
            usleep(20000);
        }
        return false;
    }

    bool WaitFile(const std::string& path, const std::string& content, int timeoutMs = 5000)
    {
        double deadline = e2e::NowMs() + timeoutMs;
        while (e2e::NowMs() < deadline) {
            if (support::GetFile(path) == content) {
                return true;
            }
            usleep(20000);
        }
        return false;
    }

    // Waits until a dialog that has come up has the keyboard, as it takes it by itself.
    void Enter(const e2e::WindowInfo& dialog)
    {
        ASSERT_TRUE(session_.WaitFocus(dialog, 3000)) << dialog.title << " came up without the keyboard";
    }
};

std::string Bytes(int width, int height, const std::vector<testmap::MapCell>& cells)
{
    std::vector<unsigned char> b = testmap::MapBytes(width, height, cells);
    return std::string(b.begin(), b.end());
}

TEST_F(RealFiles, SavesThroughSaveAsByATypedNameAndOpensItAgainFromTheList)
{
    std::string folder = support::ProcessScratch().Path("real");
    mkdir(folder.c_str(), 0700);
    ASSERT_NO_FATAL_FAILURE(Start({}));
    // One cell drawn with the pointer in draw mode, with the palette's first chip.
    session_.Click(window_, VIEW_LEFT + 3 + 2 * 16 + 8, VIEW_TOP + 3 + 16 + 8);

    // Save of a map without a file asks for a name.
    session_.Key("ctrl+s");
    e2e::WindowInfo dialog;
    ASSERT_TRUE(WaitTitled(SAVE_TITLE, &dialog)) << "no Save As dialog";
    ASSERT_NO_FATAL_FAILURE(Enter(dialog));
    session_.Type(folder + "/copy");
    session_.Key("Return");
    EXPECT_TRUE(WaitFile(folder + "/copy.map", Bytes(16, 16, {{2, 1, 1}})));
    e2e::WindowInfo main;
    EXPECT_TRUE(WaitTitled("Zanso  <copy.map>", &main));

    // Another map beside it, opened by walking to its folder and choosing it in the list. The
    // keys are back with the main window once the dialog has gone.
    WriteMap("real/other.map", 30, 30, {});
    session_.Key("ctrl+o");
    if (!WaitTitled(OPEN_TITLE, &dialog)) {
        session_.Capture(main).SavePng(testing::TempDir() + "no_open_dialog.png");
        FAIL() << "no Open dialog";
    }
    ASSERT_NO_FATAL_FAILURE(Enter(dialog));
    session_.Type(folder);
    session_.Key("Return");  // a folder typed and entered is opened in the list
    // From the name to the list, then past "[..]" and copy.map to other.map.
    session_.Key("Tab Down Down Down Return");
    EXPECT_TRUE(WaitTitled("Zanso  <other.map>", &main));
    e2e::Shot shot = session_.Capture(main);
    // The wider map reaches past where the 16-column map ended.
    EXPECT_EQ(shot.At(VIEW_LEFT + 3 + 18 * 16 + 8, VIEW_TOP + 3 + 8), CELL_GREY);
    EXPECT_EQ(shot.At(VIEW_LEFT + 3 + 8, VIEW_TOP + 3 + 16 * 16 + 8), CELL_GREY);
    if (HasFailure()) {
        shot.SavePng(testing::TempDir() + "opened_from_list.png");
    }
}

TEST_F(RealFiles, SaveAsOverAReadOnlyFileAsksFirst)
{
    std::string locked = WriteMap("locked.map", 8, 8, {});
    chmod(locked.c_str(), 0444);
    ASSERT_NO_FATAL_FAILURE(Start({}));
    session_.Key("ctrl+s");
    e2e::WindowInfo dialog;
    ASSERT_TRUE(WaitTitled(SAVE_TITLE, &dialog));
    ASSERT_NO_FATAL_FAILURE(Enter(dialog));
    session_.Type(locked);
    session_.Key("Return");
    // The dialog's question about replacing the file, answered Yes (its default button).
    e2e::WindowInfo box;
    ASSERT_TRUE(WaitTitled(SAVE_TITLE, &box, 5000, dialog.id));
    ASSERT_NO_FATAL_FAILURE(Enter(box));
    session_.Key("Return");
    // Then the program's own question about the read-only file.
    ASSERT_TRUE(WaitTitled("Zanso", &box, 5000, window_.id)) << "no read-only question";
    e2e::Shot shot = session_.Capture(box);
    shot.SavePng(testing::TempDir() + "read_only_question.png");
    EXPECT_GT(box.width, 150);
    ASSERT_NO_FATAL_FAILURE(Enter(box));
    session_.Key("n");
    EXPECT_EQ(support::GetFile(locked), Bytes(8, 8, {}));
}

TEST_F(RealFiles, AFileDroppedOnTheWindowIsOpened)
{
    std::string dropped = WriteMap("dropped map.map", 40, 6, {{1, 0, 44}});
    ASSERT_NO_FATAL_FAILURE(Start({}));
    ASSERT_TRUE(session_.DropFiles(window_, VIEW_LEFT + 60, VIEW_TOP + 60, {dropped}))
        << "the window did not take the drop";
    e2e::WindowInfo main;
    EXPECT_TRUE(WaitTitled("Zanso  <dropped map.map>", &main));
    ASSERT_TRUE(session_.WaitPixel(main, VIEW_LEFT + 16 + 10, VIEW_TOP + 10, WHITE, 5000));
    session_.Capture(main).SavePng(testing::TempDir() + "dropped.png");
}

}  // namespace
