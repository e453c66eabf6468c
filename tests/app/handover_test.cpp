// A file handed over by a second start (WM_COPYDATA) replaces the running copy's map.
#include <gtest/gtest.h>

#include <cstring>

#include "app/main_window.h"
#include "document/map_grid.h"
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

TEST(HandOver, OnlyCbDataBytesOfThePathAreRead)
{
    headless::Start({});
    std::string path = WriteMap("short.map", 9, 9, {});
    // The bytes after cbData are not part of the path, whatever follows them.
    std::string padded = path + "garbage";
    HandOver(padded, (DWORD)path.size());
    EXPECT_EQ(MapWidth, 9);
}

TEST(HandOver, AFileThatCannotBeReadEndsTheRunningCopy)
{
    headless::Start({});
    static std::string missing = testing::TempDir() + "no-such-file.map";
    static COPYDATASTRUCT record = {0, (DWORD)missing.size() + 1, missing.data()};
    // Posted, so that the message box it leads to runs on the program's own thread.
    PostMessageA(MainWindow, WM_COPYDATA, 0, (LPARAM)&record);
    headless::RunUntilIdle();
    ASSERT_FALSE(headless::Finished());
    headless::Key(VK_RETURN);
    ASSERT_TRUE(headless::Finished());
    EXPECT_EQ(headless::ExitCode(), 0);
}

}  // namespace
