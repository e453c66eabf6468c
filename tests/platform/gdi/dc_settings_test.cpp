// The DC bookkeeping: in the builds the tests run in, a change of a DC's settings that does
// not go through Dc::ChangeSettings stops the program at the DC's next use, before DeleteDC
// could put the DC back on its free list with the change still in it.
#include <functional>
#include <vector>

#include "platform/gdi/dc_internal.h"
#include "tests/platform/gdi/gdi_fixture.h"

namespace {

struct Bypass {
    const char* what;
    std::function<void(gdi::Dc&)> change;
    const char* message;
};

TEST(DcSettings, AChangeThatBypassesTheBookkeepingStopsTheProgram)
{
#ifndef ZANSO_GDI_CHECKS
    GTEST_SKIP() << "the checks are compiled out of this build";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* bypassed = "settings changed without Dc::ChangeSettings";
    const std::vector<Bypass> cases = {
        {"text colour", [](gdi::Dc& d) { d.textColor = RGB(1, 2, 3); }, bypassed},
        {"viewport",
         [](gdi::Dc& d) {
             d.viewport = POINT{4, 0};
         },
         bypassed},
        {"clip region",
         [](gdi::Dc& d) {
             d.clip.SetRect(RECT{0, 0, 2, 2});
         },
         bypassed},
        {"pen", [](gdi::Dc& d) { d.pen = nullptr; }, bypassed},
        // A setter that goes through the function but then pretends the DC is fresh.
        {"untouched",
         [](gdi::Dc& d) {
             d.ChangeSettings(gdi::Affects::Nothing, [](gdi::Dc& s) { s.bkMode = TRANSPARENT; });
             d.touched = false;
         },
         "untouched holds settings other than a fresh DC's"},
    };
    for (const Bypass& c : cases) {
        SCOPED_TRACE(c.what);
        // At DeleteDC, before the DC goes back on the free list, and at any other use.
        EXPECT_DEATH(
            {
                HDC dc = CreateCompatibleDC(nullptr);
                c.change(*gdi::GetDc(dc));
                DeleteDC(dc);
            },
            c.message);
        EXPECT_DEATH(
            {
                HDC dc = CreateCompatibleDC(nullptr);
                c.change(*gdi::GetDc(dc));
                SetTextColor(dc, RGB(0, 0, 0));
            },
            c.message);
    }
#endif
}

}  // namespace
