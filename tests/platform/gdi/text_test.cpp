// Text through fontconfig and FreeType: metrics, extents, DrawTextA layout and prefixes, and
// Japanese glyphs through font substitution. Needs a Japanese font installed (the set-up
// installs fonts-ipafont-gothic).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "tests/platform/gdi/gdi_fixture.h"

namespace {

using gditest::DibDc;

// A white DIB with black text drawn in a chosen font, and the ink's bounding box.
struct TextCanvas : DibDc {
    // Borrows the font and never deletes it: a null `f` means the stock GUI font, and a caller
    // that made its own font deletes it after the canvas has gone.
    explicit TextCanvas(HFONT f = nullptr, int w = 200, int h = 40) : DibDc(w, h)
    {
        RECT all{0, 0, w, h};
        // Ink() and Pixels() count every pixel that is not pure white as ink, so the whole bitmap
        // has to be white before any text is drawn.
        FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        font = f != nullptr ? f : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
        previousFont = SelectObject(dc, font);
    }
    // Runs before the base destructor deletes the DC, so the font is out of the DC by the time the
    // caller deletes it.
    ~TextCanvas() { SelectObject(dc, previousFont); }

    RECT Ink() const
    {
        // The box starts inside out, so the first ink pixel sets all four sides. A blank canvas
        // keeps right and bottom at -1, which CalcRectMeasuresWithoutDrawing relies on. Right and
        // bottom are exclusive: a single pixel at x = 7 gives left 7 and right 8.
        RECT box{width, height, -1, -1};
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
            }
        }
        return box;
    }
    // Unlike Picture(), this puts no separator between rows, so index i is the pixel at x = i %
    // width, y = i / width. Partly covered grey edge pixels also become '#'.
    std::string Pixels() const
    {
        std::string s;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                s += GetPixel(dc, x, y) == RGB(255, 255, 255) ? '.' : '#';
            }
        }
        return s;
    }

    HFONT font;
    HGDIOBJ previousFont;
};

SIZE Extent(HDC dc, const char* text)
{
    // The count passed is in bytes, as the ANSI call expects, so a Japanese character counts as
    // more than one.
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, text, (int)std::strlen(text), &size)) << text;
    return size;
}

TEST(Text, DefaultGuiFontIsTwelvePixelsWithSaneMetrics)
{
    TextCanvas t;
    TEXTMETRICA m{};
    ASSERT_TRUE(GetTextMetricsA(t.dc, &m));
    EXPECT_EQ(m.tmHeight, m.tmAscent + m.tmDescent);
    EXPECT_EQ(m.tmHeight - m.tmInternalLeading, 12);  // the em, 9 point at 96 DPI
    EXPECT_GE(m.tmHeight, 12);
    EXPECT_LE(m.tmHeight, 20);
    EXPECT_GT(m.tmAveCharWidth, 2);
    EXPECT_GE(m.tmMaxCharWidth, m.tmAveCharWidth);
    LOGFONTA log{};
    EXPECT_EQ(GetObjectA(t.font, sizeof log, &log), (int)sizeof log);
    // A negative lfHeight gives the em height rather than the cell height, so -12 agrees with the
    // 12 pixels left above once internal leading is taken off.
    EXPECT_EQ(log.lfHeight, -12);
}

TEST(Text, ExtentsGrowWithTheText)
{
    TextCanvas t;
    const SIZE one = Extent(t.dc, "M");
    const SIZE three = Extent(t.dc, "MMM");
    const SIZE japanese = Extent(t.dc, "ファイル");
    EXPECT_GT(one.cx, 0);
    // Holds only if each advance is a whole number of pixels and nothing is added between letters.
    EXPECT_EQ(three.cx, 3 * one.cx);
    EXPECT_EQ(three.cy, one.cy);
    EXPECT_GT(japanese.cx, 3 * one.cx / 2);
    SIZE none{};
    EXPECT_TRUE(GetTextExtentPoint32A(t.dc, "", 0, &none));
    EXPECT_EQ(none.cx, 0);
    // A negative count is an error here; -1 does not mean "up to the terminator" as it does for
    // DrawTextA.
    EXPECT_FALSE(GetTextExtentPoint32A(t.dc, "abc", -2, &none));
}

TEST(Text, JapaneseTextRendersDistinctGlyphsInTheSubstitutedDialogFont)
{
    // The dialog font is not installed; its substitute must still have Japanese glyphs, so
    // two different characters draw two different pictures, not the same missing-glyph box.
    HFONT dialog =
        CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "ＭＳ Ｐゴシック");
    ASSERT_NE(dialog, nullptr);
    std::string pictures[2];
    const char* characters[2] = {"あ", "の"};
    for (int i = 0; i < 2; i++) {
        // A fresh canvas for each character keeps the first glyph out of the second picture, and
        // its end of scope releases the font before the DeleteObject below.
        TextCanvas t(dialog, 24, 20);
        EXPECT_TRUE(TextOutA(t.dc, 2, 2, characters[i], -1) == FALSE);  // TextOutA takes a count
        EXPECT_TRUE(TextOutA(t.dc, 2, 2, characters[i], (int)std::strlen(characters[i])));
        const RECT ink = t.Ink();
        EXPECT_GT(ink.right - ink.left, 5) << characters[i];
        EXPECT_GT(ink.bottom - ink.top, 5) << characters[i];
        pictures[i] = t.Pixels();
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_TRUE(DeleteObject(dialog));
}

// A face that is not installed is substituted by a family of the same pitch: one whose name
// marks it proportional gets a proportional Japanese family, with narrow Latin letters and a
// narrow full-width colon, and a fixed-pitch one a family whose letters all share one width.
TEST(Text, ASubstitutedFaceKeepsThePitchItsNameMarks)
{
    struct Case {
        const char* face;
        bool proportional;
    } cases[] = {
        {"ＭＳ Ｐゴシック", true}, {"ＭＳ Ｐ明朝", true},    {"MS PGothic", true}, {"MS UI Gothic", true},
        {"Meiryo UI", true},       {"ＭＳ ゴシック", false}, {"ＭＳ 明朝", false}, {"MS Gothic", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, c.face);
        ASSERT_NE(font, nullptr);
        {
            // The inner block ends the canvas, and with it the font's selection, before the font
            // is deleted.
            TextCanvas t(font);
            SIZE narrow = Extent(t.dc, "iiiiiiii"), wide = Extent(t.dc, "MMMMMMMM");
            SIZE kanji = Extent(t.dc, "横"), colon = Extent(t.dc, "：");
            // The requested height of -12 is a 12-pixel em, and a full-width glyph is one em wide.
            EXPECT_EQ(kanji.cx, 12) << "a full-width glyph of a Japanese face";
            if (c.proportional) {
                EXPECT_LT(narrow.cx * 2, wide.cx);
                EXPECT_LT(colon.cx, kanji.cx);
            } else {
                EXPECT_EQ(narrow.cx, wide.cx);
                EXPECT_EQ(colon.cx, kanji.cx);
            }
        }
        EXPECT_TRUE(DeleteObject(font));
    }
}

TEST(DrawTextLayout, CalcRectMeasuresWithoutDrawing)
{
    TextCanvas t;
    TEXTMETRICA m{};
    GetTextMetricsA(t.dc, &m);
    // DT_CALCRECT keeps the left and top corner and moves only right and bottom. Starting away
    // from the origin shows that, which is why the checks below compare differences.
    RECT r{10, 5, 10, 5};
    EXPECT_EQ(DrawTextA(t.dc, "Open", -1, &r, DT_CALCRECT | DT_SINGLELINE), m.tmHeight);
    EXPECT_EQ(r.right - r.left, Extent(t.dc, "Open").cx);
    EXPECT_EQ(r.bottom - r.top, m.tmHeight);
    RECT two{0, 0, 0, 0};
    // Without DT_SINGLELINE the newline breaks the line: the height is that of two lines and the
    // width that of the longer one.
    EXPECT_EQ(DrawTextA(t.dc, "a\nlonger line", -1, &two, DT_CALCRECT), 2 * m.tmHeight);
    EXPECT_EQ(two.right, Extent(t.dc, "longer line").cx);
    EXPECT_EQ(t.Ink().right, -1);  // nothing drawn
    // "&&" is one literal ampersand; a single & marks the access key and takes no room.
    RECT amp{0, 0, 0, 0};
    DrawTextA(t.dc, "A&&B", -1, &amp, DT_CALCRECT | DT_SINGLELINE);
    // Extent() measures its string literally, with no prefix handling, so it is given the text as
    // it should appear on screen.
    EXPECT_EQ(amp.right, Extent(t.dc, "A&B").cx);
    RECT key{0, 0, 0, 0};
    DrawTextA(t.dc, "&File", -1, &key, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(key.right, Extent(t.dc, "File").cx);
    RECT literal{0, 0, 0, 0};
    DrawTextA(t.dc, "&File", -1, &literal, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(literal.right, Extent(t.dc, "&File").cx);
}

TEST(DrawTextLayout, AccessKeyIsUnderlinedBelowItsCharacterOnly)
{
    TextCanvas plain, keyed;
    RECT r{4, 4, 196, 36};
    // Without DT_CALCRECT the rectangle is left unchanged, so the same `r` serves all three
    // canvases.
    DrawTextA(plain.dc, "File", -1, &r, DT_SINGLELINE);
    DrawTextA(keyed.dc, "F&ile", -1, &r, DT_SINGLELINE);
    const std::string a = plain.Pixels(), b = keyed.Pixels();
    ASSERT_EQ(a.size(), b.size());
    // The pictures differ only in one horizontal line below the "i".
    const int iLeft = 4 + Extent(plain.dc, "F").cx, iRight = 4 + Extent(plain.dc, "Fi").cx;
    int differing = 0, row = -1;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i] == b[i]) {
            continue;
        }
        differing++;
        // 200 is TextCanvas's default width and must change with it. Index 4210, for example, is x
        // = 10, y = 21.
        const int x = (int)(i % 200), y = (int)(i / 200);
        EXPECT_GE(x, iLeft);
        EXPECT_LT(x, iRight);
        // The first differing pixel fixes the row; all later ones must lie on it.
        if (row < 0) {
            row = y;
        }
        EXPECT_EQ(y, row);
    }
    // Without this, two identical pictures would pass, as the loop would have checked nothing.
    EXPECT_GT(differing, 0);
    TextCanvas hidden;
    // DT_HIDEPREFIX still removes the ampersand but draws no underline, so the result must equal
    // the plain "File".
    DrawTextA(hidden.dc, "F&ile", -1, &r, DT_SINGLELINE | DT_HIDEPREFIX);
    EXPECT_EQ(hidden.Pixels(), a);
}

TEST(DrawTextLayout, CenterAndVCenterPlaceTheTextInTheMiddle)
{
    TextCanvas t(nullptr, 200, 40);
    RECT r{0, 0, 200, 40};
    DrawTextA(t.dc, "Map", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    const RECT ink = t.Ink();
    // Both values are margins: ink from 88 to 111 leaves 88 on the left and 89 on the right. The
    // tolerance is for blank space at the sides of the glyphs, which belongs to the centred width
    // but is not ink.
    const int left = ink.left, right = 200 - ink.right;
    EXPECT_LE(std::abs(left - right), 3) << left << " " << right;
    // The line's full height is centred, not its ink, so leading above the letters and the
    // descender of "p" allow a larger difference than across.
    const int top = ink.top, bottom = 40 - ink.bottom;
    EXPECT_LE(std::abs(top - bottom), 5) << top << " " << bottom;

    TextCanvas right2(nullptr, 200, 40);
    DrawTextA(right2.dc, "Map", -1, &r, DT_SINGLELINE | DT_RIGHT);
    EXPECT_GE(right2.Ink().right, 196);
}

TEST(DrawTextLayout, ExpandTabsAlignsTheShortcutColumn)
{
    TextCanvas t;
    TEXTMETRICA m{};
    GetTextMetricsA(t.dc, &m);
    RECT a{0, 0, 0, 0}, b{0, 0, 0, 0};
    DrawTextA(t.dc, "Open\tCtrl+O", -1, &a, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    DrawTextA(t.dc, "Save As...\tCtrl+O", -1, &b, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    const int stop = 8 * m.tmAveCharWidth;
    // A tab moves to the next stop strictly after the text. With an average width of 6 the stops
    // are 48 apart: text 28 wide continues at 48, and text exactly 48 wide at 96.
    EXPECT_EQ(a.right, stop * ((Extent(t.dc, "Open").cx / stop) + 1) + Extent(t.dc, "Ctrl+O").cx);
    EXPECT_EQ((a.right - Extent(t.dc, "Ctrl+O").cx) % stop, 0);
    // The longer name may need a later stop than "Open", so only its alignment to some stop is
    // checked, not which one.
    EXPECT_EQ((b.right - Extent(t.dc, "Ctrl+O").cx) % stop, 0);
}

TEST(DrawTextLayout, OpaqueModeFillsBehindTheTextAndClipsToTheRect)
{
    TextCanvas t(nullptr, 100, 30);
    SetBkMode(t.dc, OPAQUE);
    SetBkColor(t.dc, RGB(0, 0, 255));
    RECT r{10, 5, 30, 25};
    // The text is far wider than the 20-pixel rectangle, and without DT_NOCLIP both glyphs and
    // background must stop at its edge.
    DrawTextA(t.dc, "WWWWWWWW", -1, &r, DT_SINGLELINE);
    // The top row of the line lies in the font's internal leading: background, no ink.
    EXPECT_EQ(GetPixel(t.dc, 10, 5), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(t.dc, 29, 5), RGB(0, 0, 255));
    // The right edge is exclusive: column 29 is filled, column 30 is still the canvas's white.
    EXPECT_EQ(GetPixel(t.dc, 30, 5), RGB(255, 255, 255));
    // The blue background is not white either, so this box bounds the fill as well as the glyphs.
    const RECT ink = t.Ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 30);  // clipped to the rectangle
}

TEST(Text, AMenuOfTextDrawsWellUnderAMillisecondOnceCached)
{
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
    GTEST_SKIP() << "timing is only meaningful in an optimised build without sanitizers";
#endif
    TextCanvas t(nullptr, 400, 400);
    const char* items[] = {"ファイル(&F)",
                           "新規作成(&N)\tCtrl+N",
                           "開く(&O)...\tCtrl+O",
                           "上書き保存(&S)\tCtrl+S",
                           "名前を付けて保存(&A)...",
                           "終了(&X)",
                           "編集(&E)",
                           "元に戻す(&U)\tCtrl+Z",
                           "やり直し(&R)\tCtrl+Y",
                           "切り取り(&T)\tCtrl+X"};
    auto drawMenu = [&] {
        // Twenty lines of 18 pixels use each item twice; the last one ends at 22 + 18 * 19 = 364,
        // inside the 400-pixel canvas.
        for (int i = 0; i < 20; i++) {
            RECT r{4, 4 + 18 * i, 396, 22 + 18 * i};
            DrawTextA(t.dc, items[i % 10], -1, &r, DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS);
        }
    };
    // An untimed first round, so that the cost of loading the glyphs stays out of the measurement.
    drawMenu();
    // The fastest of several rounds, so that a busy machine does not decide the outcome.
    double ms = 1e9;
    for (int i = 0; i < 20; i++) {
        const auto start = std::chrono::steady_clock::now();
        drawMenu();
        ms = std::min(
            ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    EXPECT_LT(ms, 1.0);
    // Puts the measured time in the test report, so it can be followed even while the limit holds.
    RecordProperty("menu_ms", std::to_string(ms));
}

}  // namespace
