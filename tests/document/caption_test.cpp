// The main window's caption names the current file after every load and save, failed ones
// included.
#include <windows.h>

#include <string>

#include "app/main_window.h"
#include "headless.h"
#include "tests/document/document_fixture.h"

namespace {

// Checks that LoadMapFile and SaveMapFile put the file name from CurrentPath in the caption even
// when they fail. SetUp makes a window in the global MainWindow, the test sets a path in a missing
// folder and calls each function, and Caption reads the title back from the window.
class CaptionTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        headless::Install();
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "CaptionTest";
        RegisterClassExA(&windowClass);
        MainWindow = CreateWindowExA(0, "CaptionTest", "Zanso", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(MainWindow, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(MainWindow);
        MainWindow = nullptr;
        DocumentTest::TearDown();
    }

    static std::string Caption()
    {
        // GetWindowTextA cuts a longer title without an error, so the buffer exceeds the caption
        // size.
        char text[MAP_CAPTION_SIZE + 8] = {};
        GetWindowTextA(MainWindow, text, sizeof(text));
        return text;
    }
};

TEST_F(CaptionTest, FailedLoadAndSaveStillNameTheFile)
{
    snprintf(CurrentPath, sizeof(CurrentPath), "/nonexistent-folder/first.map");
    EXPECT_FALSE(LoadMapFile());
    EXPECT_EQ(Caption(), "Zanso  <first.map>");
    // A second name, so the caption left by the failed load cannot pass for the save's.
    snprintf(CurrentPath, sizeof(CurrentPath), "/nonexistent-folder/second.map");
    EXPECT_FALSE(SaveMapFile());
    EXPECT_EQ(Caption(), "Zanso  <second.map>");
}

}  // namespace
