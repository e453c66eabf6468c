// The arithmetic of whole-number scaling: the factor's sources, pointer coordinates, frames
// and dirty rectangles, and cursors.
#include <gtest/gtest.h>

#include "sdl_scale.h"

namespace {

using backend::Rect;
namespace scale = backend::scale;

TEST(SdlScale, FactorComesFromTheSettingOrTheDensity)
{
    // A result of 0 means the setting gives no factor. The whole string has to be one accepted
    // digit, so "22" and "2.5" fail although each starts with a valid 2, and a null pointer stands
    // for an unset variable.
    struct Case {
        const char* setting;
        int factor;
    } settings[] = {{"1", 1},  {"2", 2}, {"4", 4},  {"0", 0}, {"5", 0},    {"2.5", 0},
                    {"-2", 0}, {"", 0},  {"22", 0}, {"x", 0}, {nullptr, 0}};
    for (const Case& c : settings) {
        EXPECT_EQ(scale::FactorFromSetting(c.setting), c.factor) << (c.setting ? c.setting : "(unset)");
    }
    EXPECT_EQ(scale::FactorFromDpi(0), 1);
    EXPECT_EQ(scale::FactorFromDpi(96), 1);
    EXPECT_EQ(scale::FactorFromDpi(143), 1);
    // The ratio to 96 dpi is rounded to nearest with halves going up: 144 / 96 is 1.5 and gives 2,
    // while 143 / 96 is about 1.49 and stays 1.
    EXPECT_EQ(scale::FactorFromDpi(144), 2);
    EXPECT_EQ(scale::FactorFromDpi(192), 2);
    EXPECT_EQ(scale::FactorFromDpi(288), 3);
    // 1000 / 96 would round to 10, so this checks the upper clamp.
    EXPECT_EQ(scale::FactorFromDpi(1000), scale::MAX_FACTOR);
}

TEST(SdlScale, XftDpiIsFoundAmongOtherResources)
{
    EXPECT_EQ(scale::XftDpi("Xft.antialias:\t1\nXft.dpi:\t192\nXcursor.size:\t48\n"), 192);
    EXPECT_EQ(scale::XftDpi("Xft.dpi : 144.5"), 144.5);
    // The resource name must match in full, not just as a prefix; a missing or non-numeric value
    // yields 0.
    EXPECT_EQ(scale::XftDpi("Xft.dpiX:\t192\nXcursor.size:\t48\n"), 0);
    EXPECT_EQ(scale::XftDpi("Xft.dpi:\tlarge\n"), 0);
    EXPECT_EQ(scale::XftDpi(""), 0);
}

TEST(SdlScale, PhysicalPointerPositionsBelongToTheirLogicalPixel)
{
    // Both physical pixels of a block map to it, and a pointer one physical pixel left of the
    // window is outside it.
    EXPECT_EQ(scale::ToLogical(20, 2), 10);
    EXPECT_EQ(scale::ToLogical(21, 2), 10);
    EXPECT_EQ(scale::ToLogical(22, 2), 11);
    // Division has to round down, not toward zero: -1 / 2 truncated would be 0, a pixel inside the
    // window.
    EXPECT_EQ(scale::ToLogical(-1, 2), -1);
    EXPECT_EQ(scale::ToLogical(-2, 2), -1);
    EXPECT_EQ(scale::ToLogical(-3, 2), -2);
    EXPECT_EQ(scale::ToLogical(8, 3), 2);
    EXPECT_EQ(scale::ToLogical(7, 1), 7);
}

TEST(SdlScale, DirtyRectangleIsReplicatedIntoItsBlocksOnly)
{
    // A 3 × 3 frame with an odd dirty rectangle at (1, 1), into a target with a padded stride.
    const uint32_t frame[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Rect dirty{1, 1, 2, 1};
    EXPECT_EQ(scale::ToPhysical(dirty, 3).x, 3);
    EXPECT_EQ(scale::ToPhysical(dirty, 3).y, 3);
    EXPECT_EQ(scale::ToPhysical(dirty, 3).width, 6);
    EXPECT_EQ(scale::ToPhysical(dirty, 3).height, 3);

    const int stride = 10, factor = 3;
    // Ten columns leave one of padding beyond the nine that the scaled frame needs, and the zero
    // fill makes a stray write visible.
    std::vector<uint32_t> target((size_t)stride * 9, 0);
    scale::Replicate(frame, 3, dirty, factor, target.data(), stride);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < stride; ++x) {
            uint32_t expected = 0;
            // Logical pixels (1, 1) and (2, 1) hold 5 and 6, so they fill columns 3 to 5 and 6 to
            // 8 of rows 3 to 5. Column 9 must stay 0.
            if (y >= 3 && y < 6 && x >= 3 && x < 9) {
                expected = x < 6 ? 5 : 6;
            }
            EXPECT_EQ(target[(size_t)y * stride + x], expected) << x << "," << y;
        }
    }
}

TEST(SdlScale, CursorImageIsReplicatedAndItsHotspotMultiplied)
{
    const uint32_t arrow[6] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006};
    scale::Cursor cursor = scale::ScaleCursor(arrow, 3, 2, 2, 1, 2);
    EXPECT_EQ(cursor.width, 6);
    EXPECT_EQ(cursor.height, 4);
    EXPECT_EQ(cursor.hotX, 4);
    EXPECT_EQ(cursor.hotY, 2);
    // An assertion that ends the test here keeps the lookups below from indexing past a short
    // buffer.
    ASSERT_EQ(cursor.pixels.size(), 24u);
    EXPECT_EQ(cursor.pixels[0], 0xFF000001u);
    EXPECT_EQ(cursor.pixels[1 * 6 + 1], 0xFF000001u);
    EXPECT_EQ(cursor.pixels[0 * 6 + 5], 0xFF000003u);
    // The hotspot's physical pixel carries the logical hotspot's colour.
    EXPECT_EQ(cursor.pixels[(size_t)cursor.hotY * 6 + cursor.hotX], 0xFF000006u);
    // Physical (5, 3) halves to logical (2, 1), entry 1 * 3 + 2 = 5 of the source.
    EXPECT_EQ(cursor.pixels[3 * 6 + 5], 0xFF000006u);
}

}  // namespace
