// Device contexts: what a DC holds, the one way its settings change, and drawing through a
// DC's clip.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/object_table_internal.h"
#include "platform/gdi/object_types_internal.h"
#include "platform/gdi/region_internal.h"

namespace gdi {

// Everything a DC holds apart from its regions, in two blocks, so that a DC going back on
// the free list is reset to a fresh memory DC's state with a copy or two: its settings, which
// only some DCs change, and its bitmap with what drawing derives from it.
struct DcSettings {
    bool surfaceDc = false;  // made by the window manager; DeleteDC refuses it
    Surface surface;
    POINT origin{0, 0};    // device (0, 0) in canvas pixels
    POINT viewport{0, 0};  // logical (0, 0) in device pixels

    Pen* pen = nullptr;
    HGDIOBJ penHandle = nullptr;
    Brush* brush = nullptr;
    HGDIOBJ brushHandle = nullptr;
    Font* font = nullptr;
    HGDIOBJ fontHandle = nullptr;

    bool hasClip = false;

    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    POINT position{0, 0};
};

struct DcDrawing {
    Bitmap* bitmap = nullptr;
    HGDIOBJ bitmapHandle = nullptr;

    // What drawing needs, derived from the settings and the bitmap on first use after a change.
    bool dirty = true;
    Canvas canvas;
    bool single = false;
    RECT singleRect{0, 0, 0, 0};
    // A memory DC without a clip region of its own clips to its bitmap, the one rectangle
    // above; the region is only made when someone asks for it.
    bool effectiveStale = false;
};

struct DcState : DcSettings, DcDrawing {};

// What a change of a DC's settings means for the rest of the DC.
enum class Affects : uint8_t {
    // Colours, background mode, pen position, the selected objects, the viewport: drawing
    // reads them as they are.
    Nothing,
    // The window's surface, the origin, the clip: the canvas and clip that drawing derives
    // from them must be worked out again.
    Canvas,
};

// The settings as the last ChangeSettings or reset left them are kept in builds with
// ZANSO_GDI_CHECKS (the Debug and RelWithDebInfo builds, where the tests run; not Release),
// and every use of a DC checks them, so that code changing a setting some other way fails
// at once instead of leaving a DC that DeleteDC puts back on the free list with the change.
#ifdef ZANSO_GDI_CHECKS
struct SettingsRecord {
    DcSettings settings;
    Region clip, surfaceClip;
};
#else
struct SettingsRecord {};
#endif

struct Dc : Object, DcState {
    Dc() : Object(Kind::Dc) {}
    // Back to the state of a fresh memory DC: the default objects selected, no clip.
    void Reset();

    // Every change of the settings above, of the clip and of the surface clip goes through
    // here. It does the bookkeeping that others rely on: `touched` makes DeleteDC reset the
    // settings (a DC never touched skips that), and `dirty` has the canvas and clip worked
    // out again.
    template <class F>
    void ChangeSettings(Affects affects, F change)
    {
        CheckSettings();
        touched = true;
        change(*this);
        if (affects == Affects::Canvas) {
            dirty = true;
        }
        RememberSettings();
    }
    // A bitmap selected, or none: the canvas is worked out when something draws.
    void SetBitmap(Bitmap* b, HGDIOBJ handle)
    {
        bitmap = b;
        bitmapHandle = handle;
        dirty = true;
    }

    // In builds with ZANSO_GDI_CHECKS: stops the program when the settings changed since the
    // last ChangeSettings, or a DC that was never touched holds settings other than a fresh
    // DC's. Compiled to nothing elsewhere.
    void CheckSettings() const
    {
#ifdef ZANSO_GDI_CHECKS
        CheckSettingsNow();
#endif
    }
    void RememberSettings()
    {
#ifdef ZANSO_GDI_CHECKS
        checked.settings = *this;
        checked.clip = clip;
        checked.surfaceClip = surfaceClip;
#endif
    }

    bool touched = true;  // the settings may differ from a fresh DC's (a new DC has none yet)

    Dc* nextFree = nullptr;  // the next deleted DC waiting for reuse
    Region surfaceClip;      // surface pixels
    Region clip;             // the DC's own clip region, in device pixels relative to the origin
    Region effective;        // canvas pixels: bounds ∩ surface clip ∩ own clip

    const Region& Effective()
    {
        if (effectiveStale) {
            effective.SetRect(singleRect);
            effectiveStale = false;
        }
        return effective;
    }
    bool Inside(int x, int y) const
    {
        if (single) {
            return x >= singleRect.left && x < singleRect.right && y >= singleRect.top &&
                   y < singleRect.bottom;
        }
        return effective.Contains(x, y);
    }

    // Brings canvas and effective clip up to date.
    void Prepare()
    {
        if (dirty) {
            Update();
        }
    }
    // Logical coordinates to canvas pixels.
    int X(int x) const
    {
        return x + origin.x + viewport.x;
    }
    int Y(int y) const
    {
        return y + origin.y + viewport.y;
    }

private:
    void Update();
    // The clip of a memory DC without a clip region of its own: its canvas.
    void ClipToCanvas()
    {
        singleRect = RECT{0, 0, canvas.width, canvas.height};
        single = canvas.width > 0 && canvas.height > 0;
        effectiveStale = single;
        if (!single) {
            effective.Clear();
        }
    }
#ifdef ZANSO_GDI_CHECKS
    void CheckSettingsNow() const;
    SettingsRecord checked;
#endif
};

// What a new memory DC holds: the stock black pen, white brush, default font and the
// one-pixel monochrome bitmap.
const DcState& FreshDcState();

// The DC behind a live DC handle; null for anything else.
inline Dc* GetDc(HDC handle)
{
    Dc* dc = Get<Dc>(handle, Kind::Dc);
    if (dc != nullptr) {
        dc->CheckSettings();
    }
    return dc;
}

// Fills a rectangle of the canvas, clipped to the DC's effective clip.
void FillClipped(Dc& dc, RECT r, const ColorPattern& pattern);
// Calls f(clipped) for each part of r (canvas pixels) inside the DC's effective clip.
template <class F>
void ForEachClipped(const Dc& dc, const RECT& r, F f)
{
    if (dc.single) {
        RECT c{std::max(r.left, dc.singleRect.left), std::max(r.top, dc.singleRect.top),
               std::min(r.right, dc.singleRect.right), std::min(r.bottom, dc.singleRect.bottom)};
        if (c.left < c.right && c.top < c.bottom) {
            f(c);
        }
        return;
    }
    for (const RECT& e : dc.effective.Rects()) {
        if (e.top >= r.bottom) {
            break;
        }
        RECT c{std::max(r.left, e.left), std::max(r.top, e.top), std::min(r.right, e.right),
               std::min(r.bottom, e.bottom)};
        if (c.left < c.right && c.top < c.bottom) {
            f(c);
        }
    }
}

// Applies a raster operation that reads no source (PATCOPY, BLACKNESS, ...) to a rectangle
// of canvas pixels; false for any other operation.
bool PatternBlit(Dc& dc, RECT canvasRect, DWORD rop);

// Copies w x h pixels from a canvas at (sx, sy) to the DC's canvas at (dx, dy) with a raster
// operation, converting formats; a monochrome source takes the DC's text and background
// colours, and a colour source becomes monochrome by its own background colour.
void CopyBlock(const Dc& dst, const Canvas& s, COLORREF sourceBack, int dx, int dy, int sx, int sy, int w,
               int h, DWORD rop);

}  // namespace gdi
