// A file handed over by a second start (WM_COPYDATA) replaces the running copy's map.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "app/main_window.h"
#include "document/map_file.h"
#include "document/map_grid.h"
#include "resources/resource.h"
#include "tests/app/scenario.h"

using namespace scenario;

namespace {

LRESULT HandOver(const std::string& path, DWORD length)
{
    COPYDATASTRUCT record = {};
    record.cbData = length;
    record.lpData = const_cast<char*>(path.c_str());
    LRESULT result = SendMessageA(MainWindow, WM_COPYDATA, 0, (LPARAM)&record);
    headless::RunUntilIdle();
    return result;
}

std::string MainTitle()
{
    headless::SurfaceInfo info;
    return headless::GetSurface(MainSurface(), &info) ? info.title : "";
}

TEST(HandOver, TwoFilesInARowLoadOneOverTheOther)
{
    headless::Start({});
    std::string first = WriteMap("first.map", 20, 10, {{1, 1, 7}});
    std::string second = WriteMap("second.map", 12, 30, {{2, 2, 9}});
    EXPECT_EQ(HandOver(first, (DWORD)first.size() + 1), 0);
    EXPECT_EQ(MapWidth, 20);
    EXPECT_EQ(MapGrid[1 * MAP_MAX_SIDE + 1], 7);
    EXPECT_EQ(HandOver(second, (DWORD)second.size() + 1), 0);
    EXPECT_EQ(MapWidth, 12);
    EXPECT_EQ(MapHeight, 30);
    EXPECT_EQ(MapGrid[1 * MAP_MAX_SIDE + 1], 0);
    EXPECT_EQ(MapGrid[2 * MAP_MAX_SIDE + 2], 9);
    EXPECT_EQ(MainTitle(), "Zanso  <second.map>");
    EXPECT_FALSE(headless::Finished());
}

TEST(HandOver, NothingHandedOverChangesNothing)
{
    headless::Start({WriteMap("kept.map", 16, 16, {{0, 0, 3}})});
    HandOver("ignored.map", 0);
    EXPECT_EQ(MapGrid[0], 3);
    EXPECT_EQ(MainTitle(), "Zanso  <kept.map>");
}

// A payload that names no file the running copy can take is refused like a file that
// cannot be read: one message, and the map, CurrentPath and the caption stay as they were.
TEST(HandOver, APathWithoutItsEndOrTooLongIsRefusedAndTheMapKept)
{
    std::string kept = WriteMap("kept.map", 16, 16, {{0, 0, 3}});
    headless::Start({kept});
    std::string path = WriteMap("short.map", 9, 9, {});
    std::string tooLong = testing::TempDir() + std::string(CURRENT_PATH_SIZE, 'a') + ".map";
    struct Case {
        const char* what;
        std::string bytes;
        DWORD length;
    } cases[] = {
        {"no zero within cbData", path + "garbage", (DWORD)path.size()},
        {"longer than CurrentPath", tooLong, (DWORD)tooLong.size() + 1},
        {"a missing file", testing::TempDir() + "no-such-file.map", 0},
    };
    for (Case& c : cases) {
        static COPYDATASTRUCT record;
        record = {0, c.length != 0 ? c.length : (DWORD)c.bytes.size() + 1, c.bytes.data()};
        // Posted, so that the message box it leads to runs on the program's own thread.
        PostMessageA(MainWindow, WM_COPYDATA, 0, (LPARAM)&record);
        headless::RunUntilIdle();
        ASSERT_NE(FindWindowA("#32770", "Zanso"), nullptr) << c.what;
        headless::Key(VK_RETURN);
        EXPECT_EQ(FindWindowA("#32770", "Zanso"), nullptr) << c.what;
        EXPECT_FALSE(headless::Finished()) << c.what;
        EXPECT_EQ(MapWidth, 16) << c.what;
        EXPECT_EQ(MapGrid[0], 3) << c.what;
        EXPECT_STREQ(CurrentPath, kept.c_str()) << c.what;
        EXPECT_EQ(MainTitle(), "Zanso  <kept.map>") << c.what;
    }
}

void ClickButton(HWND dialog, int id)
{
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Hands over a file that does not exist and closes the message box that follows.
void FailedHandOver()
{
    static std::string missing = testing::TempDir() + "no-such-file.map";
    static COPYDATASTRUCT record;
    record = {0, (DWORD)missing.size() + 1, missing.data()};
    PostMessageA(MainWindow, WM_COPYDATA, 0, (LPARAM)&record);
    headless::RunUntilIdle();
    ASSERT_NE(FindWindowA("#32770", "Zanso"), nullptr);
    headless::Key(VK_RETURN);
    ASSERT_EQ(FindWindowA("#32770", "Zanso"), nullptr);
}

// A failed hand-over puts the caption back as it stood, as a failed Open or drop does, also
// where CurrentPath is empty: in a window that never had a file, and after the read-only
// question was answered No, which empties CurrentPath but leaves the caption.
TEST(HandOver, AFailedOnePutsTheCaptionBackAsItStood)
{
    headless::Start({});
    FailedHandOver();
    EXPECT_EQ(MainTitle(), "Zanso");
    EXPECT_STREQ(CurrentPath, "");

    std::string kept = WriteMap("kept.map", 16, 16, {});
    HandOver(kept, (DWORD)kept.size() + 1);
    std::string locked = WriteMap("locked.map", 8, 8, {});
    chmod(locked.c_str(), 0444);
    PostMessageA(MainWindow, WM_COMMAND, IDM_SAVE_AS, 0);
    headless::RunUntilIdle();
    headless::Type(locked);
    headless::Key(VK_RETURN);
    ClickButton(GetActiveWindow(), IDYES);  // replace the existing file
    ClickButton(GetActiveWindow(), IDNO);   // but not the read-only one
    ASSERT_STREQ(CurrentPath, "");
    ASSERT_EQ(MainTitle(), "Zanso  <kept.map>");
    FailedHandOver();
    EXPECT_EQ(MainTitle(), "Zanso  <kept.map>");
    EXPECT_STREQ(CurrentPath, "");
}

}  // namespace
