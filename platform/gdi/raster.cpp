// Pixel drawing: spans, Rectangle, FillRect, FrameRect, PatBlt, lines, single pixels.
#include <cstdlib>

#include "platform/gdi/dc_internal.h"
#include "platform/gdi/kernels_internal.h"
#include "platform/gdi/pixels_internal.h"

namespace gdi {

// Draws solid and pattern shapes into a DC's canvas. The public calls look up the DC, turn its
// coordinates into canvas pixels and mostly end in FillClipped, which cuts a rectangle into the
// clip's pieces and fills each. Outlined rectangles, inversions, sloping lines and single pixels
// write to the canvas by other routes, so those call Prepare themselves before touching a pixel.
// Rectangles here exclude their right and bottom edges.
void FillClipped(Dc& dc, RECT r, const ColorPattern& pattern)
{
    dc.Prepare();
    if (r.left >= r.right || r.top >= r.bottom) {
        return;
    }
    ForEachClipped(dc, r, [&](const RECT& c) { FillBlock(dc.canvas, c, pattern); });
}

namespace {

// Rectangles and blits are given as two corners in any order.
RECT Normalized(int left, int top, int right, int bottom)
{
    return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

RECT ToCanvas(const Dc& dc, RECT r)
{
    return RECT{dc.X(r.left), dc.Y(r.top), dc.X(r.right), dc.Y(r.bottom)};
}

ColorPattern SolidPattern(COLORREF c)
{
    ColorPattern p;
    p.Set(c);
    return p;
}

// Applies a raster operation that reads no source to the canvas rectangle r.
bool PatternOp(Dc& dc, RECT r, DWORD rop)
{
    // The inverting operations below use the canvas without going through FillClipped, so it has
    // to be prepared here.
    dc.Prepare();
    switch (rop) {
    case PATCOPY:
        if (dc.brush != nullptr && !dc.brush->null) {
            FillClipped(dc, r, dc.brush->pattern);
        }
        // A missing or null brush paints nothing but still counts as success; false is kept for
        // operations this function does not handle.
        return true;
    case BLACKNESS: {
        static const ColorPattern black = SolidPattern(RGB(0, 0, 0));
        FillClipped(dc, r, black);
        return true;
    }
    case WHITENESS: {
        static const ColorPattern white = SolidPattern(RGB(255, 255, 255));
        FillClipped(dc, r, white);
        return true;
    }
    case DSTINVERT:
    case PATINVERT: {
        uint32_t mask = 0xFFFFFF;
        if (rop == PATINVERT) {
            if (dc.brush == nullptr || dc.brush->null) {
                return true;
            }
            mask = dc.brush->pattern.xrgb;
        }
        // Every pixel goes through 0x00RRGGBB whatever the canvas format: with the full mask
        // 0x336699 becomes 0xCC9966. On a monochrome canvas WriteXrgb reduces the result to 0 or 1
        // by its brightness.
        ForEachClipped(dc, r, [&](const RECT& c) {
            for (int y = c.top; y < c.bottom; y++) {
                for (int x = c.left; x < c.right; x++) {
                    WriteXrgb(dc.canvas, x, y, ReadXrgb(dc.canvas, x, y) ^ mask);
                }
            }
        });
        return true;
    }
    default:
        return false;
    }
}

}  // namespace

// Takes a rectangle already in canvas pixels, unlike PatBlt, so it must not be converted again.
// False means the operation is not one of those PatternOp knows, and nothing was drawn.
bool PatternBlit(Dc& dc, RECT canvasRect, DWORD rop)
{
    return PatternOp(dc, canvasRect, rop);
}

}  // namespace gdi

using namespace gdi;

BOOL WINAPI Rectangle(HDC handle, int left, int top, int right, int bottom)
{
    Dc* dc = GetDc(handle);
    if (dc == nullptr) {
        return FALSE;
    }
    dc->Prepare();
    const RECT r = ToCanvas(*dc, Normalized(left, top, right, bottom));
    const Pen* pen = dc->pen != nullptr && !dc->pen->null ? dc->pen : nullptr;
    const Brush* brush = dc->brush != nullptr && !dc->brush->null ? dc->brush : nullptr;
    if (pen == nullptr) {
        // Without an outline the fill covers one pixel less on the right and at the bottom.
        if (brush != nullptr) {
            // For corners (0, 0) and (10, 10) in canvas pixels this fills columns and rows 0 to 8.
            // A rectangle one pixel wide becomes empty, which FillClipped ignores.
            FillClipped(*dc, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, brush->pattern);
        }
        return TRUE;
    }
    if (r.right <= r.left || r.bottom <= r.top) {
        return TRUE;
    }
    ForEachClipped(*dc, r, [&](const RECT& c) {
        // The whole rectangle goes along with each clipped piece, because the piece alone does not
        // tell where the outline runs. A null fill pattern leaves the inside unpainted.
        DrawSquare(dc->canvas, r, c, pen->pattern, brush != nullptr ? &brush->pattern : nullptr);
    });
    return TRUE;
}

int WINAPI FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle)
{
    Dc* dc = GetDc(handle);
    Brush* brush = BrushFromHandle(brushHandle);
    if (dc == nullptr || rect == nullptr || brush == nullptr) {
        return 0;
    }
    // The corners are not put in order as Rectangle does: an inverted rectangle draws nothing and
    // still returns 1.
    if (brush->null || rect->left >= rect->right || rect->top >= rect->bottom) {
        return 1;
    }
    FillClipped(*dc, ToCanvas(*dc, *rect), brush->pattern);
    return 1;
}

int WINAPI FrameRect(HDC handle, const RECT* rect, HBRUSH brushHandle)
{
    Dc* dc = GetDc(handle);
    Brush* brush = BrushFromHandle(brushHandle);
    if (dc == nullptr || rect == nullptr || brush == nullptr) {
        return 0;
    }
    if (brush->null || rect->left >= rect->right || rect->top >= rect->bottom) {
        return 1;
    }
    const RECT r = ToCanvas(*dc, *rect);
    FillClipped(*dc, RECT{r.left, r.top, r.right, r.top + 1}, brush->pattern);
    FillClipped(*dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, brush->pattern);
    // The side columns leave out the first and last rows, already painted above. For {0, 0, 4, 3}
    // they cover only row 1, at columns 0 and 3; at a height of one or two they are empty.
    FillClipped(*dc, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, brush->pattern);
    FillClipped(*dc, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, brush->pattern);
    return 1;
}

BOOL WINAPI PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop)
{
    Dc* dc = GetDc(handle);
    if (dc == nullptr) {
        return FALSE;
    }
    // A negative extent reaches back from the start: x = 10 with width -4 covers columns 6 to 9.
    const RECT r = ToCanvas(*dc, Normalized(x, y, x + width, y + height));
    return PatternOp(*dc, r, rop) ? TRUE : FALSE;
}

BOOL WINAPI MoveToEx(HDC handle, int x, int y, LPPOINT previous)
{
    Dc* dc = GetDc(handle);
    if (dc == nullptr) {
        return FALSE;
    }
    if (previous != nullptr) {
        *previous = dc->position;
    }
    // The position stays in the DC's coordinates; LineTo converts it only when it draws, with the
    // mapping in force then.
    dc->ChangeSettings(Affects::Nothing, [&](Dc& d) { d.position = POINT{x, y}; });
    return TRUE;
}

BOOL WINAPI LineTo(HDC handle, int x, int y)
{
    Dc* dc = GetDc(handle);
    if (dc == nullptr) {
        return FALSE;
    }
    const POINT from = dc->position;
    // The position moves before the pen is checked, so a line with no visible pen still advances
    // it. The old one was copied first because this overwrites it.
    dc->ChangeSettings(Affects::Nothing, [&](Dc& d) { d.position = POINT{x, y}; });
    if (dc->pen == nullptr || dc->pen->null) {
        return TRUE;
    }
    dc->Prepare();
    const ColorPattern& pen = dc->pen->pattern;
    int x0 = dc->X(from.x), y0 = dc->Y(from.y);
    const int x1 = dc->X(x), y1 = dc->Y(y);
    // The end point itself is not drawn, so joined lines never paint a corner twice.
    if (y0 == y1) {
        // From 2 to 5 this fills columns 2 to 4, and from 5 to 2 columns 3 to 5: the start is
        // included and the end left out in both directions.
        FillClipped(*dc, RECT{std::min(x0, x1 + 1), y0, std::max(x0 + 1, x1), y0 + 1}, pen);
        return TRUE;
    }
    if (x0 == x1) {
        FillClipped(*dc, RECT{x0, std::min(y0, y1 + 1), x0 + 1, std::max(y0 + 1, y1)}, pen);
        return TRUE;
    }
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // Bresenham's algorithm with dy held negative, so one error term serves all directions. From
    // (0, 0) to (3, 1) err starts at 2 and the loop plots (0, 0), (1, 0) and (2, 1), stopping
    // before the end point.
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        // Plot does not test the clip, so each pixel is checked here; the walk goes on through
        // hidden parts to keep the slope.
        if (dc->Inside(x0, y0)) {
            Plot(dc->canvas, x0, y0, pen);
        }
        // Taken once, before err changes, so that both tests judge the same error and a step may
        // be diagonal.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    return TRUE;
}

COLORREF WINAPI SetPixel(HDC handle, int x, int y, COLORREF color)
{
    Dc* dc = GetDc(handle);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    dc->Prepare();
    const int cx = dc->X(x), cy = dc->Y(y);
    if (!dc->Inside(cx, cy)) {
        return CLR_INVALID;
    }
    WriteXrgb(dc->canvas, cx, cy, ColorToXrgb(color));
    // Reading back returns the colour the canvas could hold: on a monochrome one RGB(200, 200,
    // 200) comes back as white.
    return XrgbToColor(ReadXrgb(dc->canvas, cx, cy));
}

COLORREF WINAPI GetPixel(HDC handle, int x, int y)
{
    Dc* dc = GetDc(handle);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    dc->Prepare();
    const int cx = dc->X(x), cy = dc->Y(y);
    // A point outside gives the same CLR_INVALID as a bad handle, so callers cannot tell the two
    // apart.
    if (!dc->Inside(cx, cy)) {
        return CLR_INVALID;
    }
    return XrgbToColor(ReadXrgb(dc->canvas, cx, cy));
}
