// Message boxes: the buttons each type shows, the answers by pointer, Enter, Escape, the
// close box and access keys, the owner refusing input while a box is up, and long text
// wrapped to a readable width.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "test_window.h"

namespace {

using Action = std::function<void(HWND box)>;

// One box of a run: BoxProgram shows it with `type`, the test calls `answer` while it is up, and
// `expected` is compared with what MessageBoxA returned.
struct Case {
    const char* name;
    UINT type;
    Action answer;
    int expected;
};

HWND Owner = nullptr;
HWND OwnerChild = nullptr;
int ChildPresses = 0;
std::vector<int> Results;
// Must be set before the program starts, since BoxProgram walks the list. Only the pointer is
// kept, so each test makes its list static.
const std::vector<Case>* Cases = nullptr;
// Starts true, so a false value shows that WM_ENTERIDLE reached OwnerProc while the owner was
// disabled.
bool OwnerEnabledDuringBox = true;

// Serves both the owner and its child, which share one window class.
LRESULT CALLBACK OwnerProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (w == OwnerChild && m == WM_LBUTTONDOWN) {
        ChildPresses++;
    }
    // A modal dialog sends this to its owner when it runs out of messages, so the owner's state is
    // sampled while the box is still up.
    if (m == WM_ENTERIDLE) {
        OwnerEnabledDuringBox = IsWindowEnabled(Owner) != FALSE;
    }
    return DefWindowProcA(w, m, wp, lp);
}

int BoxProgram()
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = OwnerProc;
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = "Owner";
    RegisterClassExA(&wc);
    Owner = CreateWindowExA(0, "Owner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 400,
                            nullptr, nullptr, nullptr, nullptr);
    // As large as the whole owner, so a click that got through to the owner's client area would
    // land here and be counted.
    OwnerChild = CreateWindowExA(0, "Owner", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 600, 400, Owner, nullptr,
                                 nullptr, nullptr);
    // MessageBoxA returns only when its box is answered, so the boxes come one at a time and
    // Results grows by one with each answer.
    for (const Case& c : *Cases) {
        Results.push_back(MessageBoxA(Owner, "ファイルを読み込めません", "Zanso", c.type));
    }
    return 0;
}

HWND Box()
{
    return FindWindowA("#32770", "Zanso");
}

// The box must have a button with this id, because the rectangle is not set otherwise.
void ClickButton(HWND box, int id)
{
    RECT r;
    GetWindowRect(GetDlgItem(box, id), &r);
    headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Finds the box by its caption among the visible surfaces; 0 means that none is up.
backend::SurfaceId BoxSurface()
{
    for (const headless::SurfaceInfo& info : headless::Surfaces()) {
        if (info.visible && info.title == "Zanso") {
            return info.id;
        }
    }
    return 0;
}

TEST(MessageBox, EachWayOfAnsweringGivesItsButtonsResult)
{
    static const std::vector<Case> cases = {
        {"OK by Enter", MB_OK, [](HWND) { headless::Key(VK_RETURN); }, IDOK},
        {"OK by Escape", MB_OK, [](HWND) { headless::Key(VK_ESCAPE); }, IDOK},
        {"OK by the close box", MB_OK, [](HWND) { headless::RequestClose(BoxSurface()); }, IDOK},
        {"Yes by Enter, the first button being the default", MB_YESNO, [](HWND) { headless::Key(VK_RETURN); },
         IDYES},
        {"No by pointer", MB_YESNO | MB_ICONWARNING, [](HWND box) { ClickButton(box, IDNO); }, IDNO},
        {"Yes and No ignore Escape and the close box; then Alt+Y", MB_YESNO,
         [](HWND box) {
             // A box with only Yes and No has no cancel answer, so it must outlive both attempts
             // before Alt+Y ends it.
             headless::Key(VK_ESCAPE);
             headless::RequestClose(BoxSurface());
             EXPECT_TRUE(IsWindow(box));
             headless::Key('Y', headless::MOD_ALT);
         },
         IDYES},
        {"No by its access key alone", MB_YESNO, [](HWND) { headless::Type("n"); }, IDNO},
        {"Tab to No, then Enter presses it", MB_YESNO,
         [](HWND) {
             // Focus starts on Yes, so one Tab reaches No and Enter then presses the focused
             // button.
             headless::Key(VK_TAB);
             headless::Key(VK_RETURN);
         },
         IDNO},
        {"Cancel by Escape", MB_YESNOCANCEL, [](HWND) { headless::Key(VK_ESCAPE); }, IDCANCEL},
        {"Cancel by the close box", MB_YESNOCANCEL, [](HWND) { headless::RequestClose(BoxSurface()); },
         IDCANCEL},
        {"Cancel by pointer", MB_YESNOCANCEL, [](HWND box) { ClickButton(box, IDCANCEL); }, IDCANCEL},
        {"No by Alt+N", MB_YESNOCANCEL, [](HWND) { headless::Key('N', headless::MOD_ALT); }, IDNO},
        {"Yes by Space on the focused button", MB_YESNOCANCEL, [](HWND) { headless::Key(VK_SPACE); }, IDYES},
    };
    Cases = &cases;
    headless::StartWith(BoxProgram);
    // Box k is up exactly when k results are in. The asserts stop the run at the first mismatch,
    // as an unanswered box would pair every later answer with the wrong case.
    for (size_t k = 0; k < cases.size(); k++) {
        const Case& c = cases[k];
        HWND box = Box();
        ASSERT_NE(box, nullptr) << c.name;
        ASSERT_EQ(Results.size(), k) << c.name;
        c.answer(box);
        ASSERT_EQ(Results.size(), k + 1) << c.name;
        EXPECT_EQ(Results[k], c.expected) << c.name;
    }
    EXPECT_TRUE(headless::Finished());
}

TEST(MessageBox, ShowsTheJapaneseButtonsOwnedAndCentredOverItsOwner)
{
    // The answer is null because the loop that calls answers is not used here; the test dismisses
    // the box itself with Escape.
    static const std::vector<Case> cases = {{"", MB_YESNOCANCEL, nullptr, 0}};
    Cases = &cases;
    headless::StartWith(BoxProgram);
    HWND box = Box();
    ASSERT_NE(box, nullptr);
    const struct {
        int id;
        const char* label;
    } buttons[] = {{IDYES, "はい(&Y)"}, {IDNO, "いいえ(&N)"}, {IDCANCEL, "キャンセル"}};
    for (const auto& b : buttons) {
        char text[32] = {};
        GetWindowTextA(GetDlgItem(box, b.id), text, sizeof(text));
        EXPECT_STREQ(text, b.label);
    }
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDYES);
    headless::SurfaceInfo info;
    ASSERT_TRUE(headless::GetSurface(BoxSurface(), &info));
    EXPECT_EQ(info.kind, backend::SurfaceKind::Dialog);
    // Centred to the pixel: a side of odd length leaves the extra pixel on one side.
    EXPECT_LE(std::abs(2 * info.x + info.width - 2 * (100 + 300)), 1);
    // Doubling avoids halves. The owner's middle is at 100 + 200 = 300, so a box 151 high may
    // start at 224 or 225: 448 + 151 = 599 and 450 + 151 = 601, each 1 away from 600.
    EXPECT_LE(std::abs(2 * info.y + info.height - 2 * (100 + 200)), 1);
    headless::SavePicture(BoxSurface(), testing::TempDir() + "message_box.png");

    // The owner is disabled: a click on it reaches none of its windows and activates the box.
    ChildPresses = 0;
    // A point over the owner but far up and left of its middle, where the box stands.
    headless::Click(150, 150);
    EXPECT_EQ(ChildPresses, 0);
    EXPECT_FALSE(IsWindowEnabled(Owner));
    EXPECT_EQ(GetActiveWindow(), box);
    headless::Key(VK_ESCAPE);
    ASSERT_TRUE(headless::Finished());
    EXPECT_EQ(Results[0], IDCANCEL);
    EXPECT_FALSE(OwnerEnabledDuringBox);
    EXPECT_TRUE(IsWindowEnabled(Owner));
    EXPECT_EQ(GetActiveWindow(), Owner);
}

// The text holds no line break of its own, so one found in the box comes from wrapping.
// MessageBoxA's result becomes the exit code.
int UnownedProgram()
{
    std::string text;
    for (int k = 0; k < 12; k++) {
        text += "とても長い説明の文です。";
    }
    return MessageBoxA(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
}

TEST(MessageBox, WithoutAnOwnerItStandsAloneAndWrapsLongText)
{
    headless::StartWith(UnownedProgram);
    // Any title matches, since the program passed no caption; the default one is checked below.
    HWND box = FindWindowA("#32770", nullptr);
    ASSERT_NE(box, nullptr);
    char text[1024] = {};
    // The text is read back from the control with this id. Twelve sentences of 12 characters take
    // 432 bytes even at three bytes each, so the buffer has room for added breaks.
    GetWindowTextA(GetDlgItem(box, 0xFFFF), text, sizeof(text));
    EXPECT_NE(std::string(text).find('\n'), std::string::npos);
    RECT r;
    GetWindowRect(box, &r);
    EXPECT_LE(r.right - r.left, 460);
    for (const headless::SurfaceInfo& info : headless::Surfaces()) {
        if (info.visible) {
            // With no owner to belong to, the box is a normal surface, unlike the owned one, which
            // is a Dialog.
            EXPECT_EQ(info.kind, backend::SurfaceKind::Normal);
            EXPECT_EQ(info.title, "エラー");
            headless::SavePicture(info.id, testing::TempDir() + "message_box_long.png");
        }
    }
    headless::Key(VK_RETURN);
    ASSERT_TRUE(headless::Finished());
    EXPECT_EQ(headless::ExitCode(), IDOK);
}

}  // namespace
