// The single-line edit control and the list box on their own: typing whole UTF-8
// characters, moving and selecting by keys and by the pointer, deleting, the clipboard keys,
// and the list box's selection, keys and notifications.
#include <gtest/gtest.h>

#include <shellapi.h>

#include "test_window.h"

namespace {

using headless::MOD_CTRL;
using headless::MOD_SHIFT;

class EditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::Install();
        test::RegisterTestClass("Parent");
        parent = CreateWindowExA(0, "Parent", "Edit", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
        edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 20, parent, (HMENU)5,
                               nullptr, nullptr);
        SetFocus(edit);
        test::Pump();
        test::Reset({WM_COMMAND});
    }
    void TearDown() override { DestroyWindow(parent); }
    std::string Text()
    {
        char buffer[256] = {};
        GetWindowTextA(edit, buffer, sizeof(buffer));
        return buffer;
    }
    std::pair<DWORD, DWORD> Selection()
    {
        DWORD start = 0, end = 0;
        SendMessageA(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
        return {start, end};
    }
    void Type(const std::string& text)
    {
        headless::Type(text);
        test::Pump();
    }
    void Key(int vk, int modifiers = 0)
    {
        headless::Key(vk, modifiers);
        test::Pump();
    }
    HWND parent = nullptr;
    HWND edit = nullptr;
};

TEST_F(EditTest, TypedCharactersJoinIntoWholeUtf8CharactersAndTellTheParent)
{
    Type("ab");
    Type("マップ");
    EXPECT_EQ(Text(), "abマップ");
    EXPECT_EQ(Selection(), std::make_pair(DWORD(11), DWORD(11)));
    // Each change reaches the parent as EN_CHANGE; moving the caret is no change.
    size_t changes = test::Log().size();
    EXPECT_EQ(changes, 5u);
    EXPECT_EQ(test::Log()[0].wParam, MAKEWPARAM(5, EN_CHANGE));
    Key(VK_LEFT);
    EXPECT_EQ(test::Log().size(), changes);
    // Backspace takes a whole character, never part of one.
    Key(VK_BACK);
    EXPECT_EQ(Text(), "abマプ");
    EXPECT_EQ(Selection(), std::make_pair(DWORD(5), DWORD(5)));
}

TEST_F(EditTest, KeysMoveTheCaretAndShiftSelects)
{
    SetWindowTextA(edit, "hello world");
    const struct {
        int vk, modifiers;
        DWORD start, end;
        const char* text;
    } steps[] = {
        {VK_HOME, 0, 0, 0, "hello world"},
        {VK_RIGHT, MOD_SHIFT, 0, 1, "hello world"},
        {VK_RIGHT, MOD_SHIFT, 0, 2, "hello world"},
        {VK_DELETE, 0, 0, 0, "llo world"},
        {VK_END, MOD_SHIFT, 0, 9, "llo world"},
        {VK_LEFT, 0, 0, 0, "llo world"},  // Left with a selection goes to its start
        {VK_DELETE, 0, 0, 0, "lo world"},
        {VK_END, 0, 8, 8, "lo world"},
        {VK_DELETE, 0, 8, 8, "lo world"},  // nothing after the caret
        {VK_BACK, 0, 7, 7, "lo worl"},
        {VK_HOME, MOD_SHIFT, 0, 7, "lo worl"},
        {VK_BACK, 0, 0, 0, ""},
        {VK_BACK, 0, 0, 0, ""},
    };
    for (const auto& s : steps) {
        Key(s.vk, s.modifiers);
        EXPECT_EQ(Selection(), std::make_pair(s.start, s.end)) << s.vk << " " << s.text;
        EXPECT_EQ(Text(), s.text) << s.vk;
    }
}

TEST_F(EditTest, CtrlKeysSelectAllCutCopyAndPasteThroughTheClipboard)
{
    Type("path/level1");
    Key('A', MOD_CTRL);
    EXPECT_EQ(Selection(), std::make_pair(DWORD(0), DWORD(11)));
    Key('C', MOD_CTRL);
    Key(VK_END);
    Key('V', MOD_CTRL);
    EXPECT_EQ(Text(), "path/level1path/level1");
    Key(VK_HOME);
    for (int i = 0; i < 5; i++) {
        Key(VK_RIGHT, MOD_SHIFT);
    }
    Key('X', MOD_CTRL);
    EXPECT_EQ(Text(), "level1path/level1");
    Key(VK_END);
    Key('V', MOD_CTRL);
    EXPECT_EQ(Text(), "level1path/level1path/");
    // Typing replaces the selection; text of several lines pastes only its first line.
    Key('A', MOD_CTRL);
    Type("x");
    EXPECT_EQ(Text(), "x");
    backend::Current()->SetClipboardText("one\ntwo");
    Key('V', MOD_CTRL);
    EXPECT_EQ(Text(), "xone");
}

// The input method composes a word, changes it, drops it and composes it again before it
// commits it: the composition is shown at the caret, never becomes text by itself, and the
// input method's candidates follow its cursor.
TEST_F(EditTest, TheInputMethodsCompositionIsShownAtTheCaretUntilItIsCommitted)
{
    backend::SurfaceId surface = headless::FindSurface("Edit");
    RECT box;
    GetWindowRect(edit, &box);
    headless::SurfaceInfo info;
    ASSERT_TRUE(headless::GetSurface(surface, &info));
    auto pixels = [&] {
        test::Pump();
        std::vector<uint32_t> out;
        for (int y = box.top; y < box.bottom; y++) {
            for (int x = box.left; x < box.right; x++) {
                out.push_back(headless::Pixel(surface, x - info.x, y - info.y));
            }
        }
        return out;
    };
    auto candidatesAt = [&] {
        test::Pump();
        backend::SurfaceId placed = 0;
        backend::Rect area = headless::TextInputArea(&placed);
        EXPECT_EQ(placed, surface);
        return area.x + info.x;
    };
    Type("ab");
    Key(VK_LEFT);
    std::vector<uint32_t> plain = pixels();
    int caret = candidatesAt();
    test::Reset({WM_COMMAND});

    headless::Compose("まっぷ", 3);
    std::vector<uint32_t> composing = pixels();
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(Selection(), std::make_pair(DWORD(1), DWORD(1)));
    EXPECT_NE(composing, plain);
    int end = candidatesAt();
    EXPECT_GT(end, caret);
    headless::Compose("まっぷ", 0);
    EXPECT_EQ(candidatesAt(), caret);
    headless::Compose("マップ", 3);
    EXPECT_NE(pixels(), composing);
    EXPECT_EQ(Text(), "ab");
    // Dropped: the control shows what it showed before.
    headless::Compose("", 0);
    EXPECT_EQ(pixels(), plain);
    EXPECT_TRUE(test::Log().empty());

    // Committed over a selection: the text takes it at the caret, once.
    Key(VK_LEFT, MOD_SHIFT);
    headless::Compose("マップ", 3);
    EXPECT_EQ(Text(), "ab");
    Type("マップ");
    EXPECT_EQ(Text(), "マップb");
    EXPECT_EQ(Selection(), std::make_pair(DWORD(9), DWORD(9)));
    EXPECT_EQ(test::Log().size(), 3u);  // one EN_CHANGE a character
    // The composition is gone with the commit: the control shows the new text alone.
    SetWindowTextA(edit, "マップb");
    SendMessageA(edit, EM_SETSEL, 9, 9);
    std::vector<uint32_t> committed = pixels();
    headless::Compose("", 0);
    EXPECT_EQ(pixels(), committed);
}

TEST_F(EditTest, ThePointerPlacesTheCaretAndDragsASelection)
{
    SetWindowTextA(edit, "abcdefghij");
    POINT origin = {0, 0};
    ClientToScreen(edit, &origin);
    int y = origin.y + 10;
    headless::Click(origin.x + 1, y);
    test::Pump();
    EXPECT_EQ(Selection(), std::make_pair(DWORD(0), DWORD(0)));
    headless::MovePointer(origin.x + 1, y);
    headless::Press();
    headless::MovePointer(origin.x + 195, y);
    headless::Release();
    test::Pump();
    EXPECT_EQ(Selection(), std::make_pair(DWORD(0), DWORD(10)));
    EXPECT_EQ(GetCapture(), nullptr);
    // Shift with a click moves only the caret end of the selection.
    headless::Click(origin.x + 1, y);
    headless::KeyDown(VK_SHIFT);
    headless::Click(origin.x + 195, y);
    headless::KeyUp(VK_SHIFT);
    test::Pump();
    EXPECT_EQ(Selection(), std::make_pair(DWORD(0), DWORD(10)));
}

TEST_F(EditTest, TheListBoxSelectsByKeysAndTellsItsParent)
{
    HWND list = CreateWindowExA(0, "LISTBOX", nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY, 10,
                                40, 150, 100, parent, (HMENU)9, nullptr, nullptr);
    for (int i = 0; i < 50; i++) {
        std::string text = "entry " + std::to_string(i);
        EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)text.c_str()), i);
    }
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 60, 0), LB_ERR);
    SetFocus(list);
    test::Pump();
    test::Reset({WM_COMMAND});
    Key(VK_DOWN);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
    Key(VK_END);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 49);
    // The last entry is scrolled into view.
    LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    EXPECT_GT(top, 40);
    Key(VK_DOWN);  // no further: no change to tell
    ASSERT_EQ(test::Log().size(), 2u);
    EXPECT_EQ(test::Log()[1].wParam, MAKEWPARAM(9, LBN_SELCHANGE));
    char text[16] = {};
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 49, (LPARAM)text), 8);
    EXPECT_STREQ(text, "entry 49");
    EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 50, 0), LB_ERR);
    // A double-click on an entry selects it and reports the double-click.
    POINT p = {20, 5};
    ClientToScreen(list, &p);
    headless::Click(p.x, p.y);
    headless::Click(p.x, p.y);
    test::Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), top);
    EXPECT_EQ(test::Log().back().wParam, MAKEWPARAM(9, LBN_DBLCLK));
}

TEST_F(EditTest, DroppedFilesReachTheWindowThatAcceptsThem)
{
    HWND target = CreateWindowExA(WS_EX_ACCEPTFILES, "Parent", nullptr, WS_CHILD | WS_VISIBLE, 0, 100, 300,
                                  60, parent, (HMENU)3, nullptr, nullptr);
    test::Reset({WM_DROPFILES});
    backend::SurfaceId surface = headless::FindSurface("Edit");
    // Over a child that does not accept files, nothing arrives.
    headless::DropFiles(surface, 50, 15, {"/tmp/x.map"});
    test::Pump();
    EXPECT_TRUE(test::Log().empty());
    headless::DropFiles(surface, 50, 120, {"/tmp/first.map", "/tmp/second.map"});
    test::Pump();
    ASSERT_EQ(test::Log().size(), 1u);
    EXPECT_EQ(test::Log()[0].window, target);
    HDROP drop = (HDROP)test::Log()[0].wParam;
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 15u);
    char small[8];
    EXPECT_EQ(DragQueryFileA(drop, 0, small, sizeof(small)), 7u);
    EXPECT_STREQ(small, "/tmp/fi");
    char whole[32];
    EXPECT_EQ(DragQueryFileA(drop, 1, whole, sizeof(whole)), 15u);
    EXPECT_STREQ(whole, "/tmp/second.map");
    EXPECT_EQ(DragQueryFileA(drop, 2, whole, sizeof(whole)), 0u);
    EXPECT_EQ(DragQueryFileA(drop, 0, whole, 0), 0u);
    DragFinish(drop);
    // A finished drop is refused like any stale handle.
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 0u);
    EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);

    // A name with a zero byte would be read cut short at it, naming another file, and an
    // empty one names none: both are left out, and a drop of nothing else never arrives.
    test::Reset({WM_DROPFILES});
    headless::DropFiles(surface, 50, 120, {std::string("/tmp/a.map\0.txt", 15), "", "/tmp/b.map"});
    headless::DropFiles(surface, 50, 120, {std::string("/tmp/a.map\0", 11), ""});
    test::Pump();
    ASSERT_EQ(test::Log().size(), 1u);
    drop = (HDROP)test::Log()[0].wParam;
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 1u);
    EXPECT_EQ(DragQueryFileA(drop, 0, whole, sizeof(whole)), 10u);
    EXPECT_STREQ(whole, "/tmp/b.map");
    DragFinish(drop);
}

}  // namespace
