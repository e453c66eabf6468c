// Device contexts: memory DCs, the window manager's surface DCs, clipping and device
// capabilities.
#include <cstdio>
#include <cstdlib>

#include "platform/gdi/dc_internal.h"
#include "platform/gdi/object_table_internal.h"

namespace gdi {

namespace {

// Deleted DCs wait on this list, already reset, for the next CreateCompatibleDC: a program
// that makes a DC for a moment, again and again, costs no allocation and keeps the regions'
// capacity.
constexpr int MAX_FREE_DCS = 64;
constinit Dc* freeDcs = nullptr;
constinit int freeDcCount = 0;

// Stock objects are never deleted, so the fresh state can be kept once made.
constinit const DcState* fresh = nullptr;

const DcState& Fresh()
{
    if (fresh == nullptr) [[unlikely]] {
        fresh = &FreshDcState();
    }
    return *fresh;
}

// The settings of a DC that changed them, back to a fresh DC's.
void ResetSettings(Dc& dc, const DcState& f)
{
    static_cast<DcSettings&>(dc) = f;
    dc.touched = false;
    // Only a DC whose settings changed can have a clip region or a window's.
    if (!dc.surfaceClip.Empty()) {
        dc.surfaceClip.Clear();
    }
    if (!dc.clip.Empty()) {
        dc.clip.Clear();
    }
    dc.RememberSettings();
}

}  // namespace

void Dc::Reset()
{
    const DcState& f = Fresh();
    if (touched) {
        ResetSettings(*this, f);
    }
    // What drawing derives from the bitmap (canvas, clip) is worked out again before use.
    SetBitmap(f.bitmap, f.bitmapHandle);
    effectiveStale = false;
    if (!effective.Empty()) {
        effective.Clear();
    }
}

namespace {

// A DC in the fresh state, its objects held.
Dc* TakeDc()
{
    Dc* dc = freeDcs;
    if (dc == nullptr) {
        dc = new Dc;
        dc->Reset();
        return dc;
    }
    freeDcs = dc->nextFree;
    freeDcCount--;
    dc->nextFree = nullptr;
    return dc;
}

// Takes everything out of the DC, as DeleteDC does before the DC goes away. Settings never
// touched hold the stock objects, which are not counted.
void ReleaseSelections(Dc& dc)
{
    if (dc.touched) {
        for (Object* o :
             {static_cast<Object*>(dc.pen), static_cast<Object*>(dc.brush), static_cast<Object*>(dc.font)}) {
            if (o != nullptr) {
                Unhold(o);
            }
        }
    }
    if (dc.bitmap != nullptr) {
        Unhold(dc.bitmap);
        if (dc.bitmap->owner == &dc) {
            dc.bitmap->owner = nullptr;
        }
    }
}

// Retires the handle and puts the DC, reset, on the free list (or deletes it when the list
// is full); false when the handle cannot be retired, and then the DC stays as it was.
bool Recycle(Dc* dc, HDC handle)
{
    if (!Objects().Retire(handle)) {
        return false;
    }
    ReleaseSelections(*dc);
    if (freeDcCount == MAX_FREE_DCS) {
        delete dc;
        return true;
    }
    dc->Reset();
    dc->nextFree = freeDcs;
    freeDcs = dc;
    freeDcCount++;
    return true;
}

}  // namespace

#ifdef ZANSO_GDI_CHECKS

namespace {

bool Same(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}

bool SameSettings(const DcSettings& a, const DcSettings& b)
{
    // A setting added to DcSettings needs its comparison here.
    static_assert(sizeof(DcSettings) == 120, "compare every setting");
    return a.surfaceDc == b.surfaceDc && a.surface.pixels == b.surface.pixels &&
           a.surface.width == b.surface.width && a.surface.height == b.surface.height &&
           a.surface.stride == b.surface.stride && Same(a.origin, b.origin) && Same(a.viewport, b.viewport) &&
           a.pen == b.pen && a.penHandle == b.penHandle && a.brush == b.brush &&
           a.brushHandle == b.brushHandle && a.font == b.font && a.fontHandle == b.fontHandle &&
           a.hasClip == b.hasClip && a.textColor == b.textColor && a.bkColor == b.bkColor &&
           a.bkMode == b.bkMode && Same(a.position, b.position);
}

[[noreturn]] void SettingsCheckFailed(const char* what)
{
    std::fprintf(stderr, "gdi: %s\n", what);
    std::abort();
}

}  // namespace

void Dc::CheckSettingsNow() const
{
    if (!SameSettings(*this, checked.settings) || !(clip == checked.clip) ||
        !(surfaceClip == checked.surfaceClip)) {
        SettingsCheckFailed("a DC's settings changed without Dc::ChangeSettings");
    }
    if (!touched && (!SameSettings(*this, Fresh()) || !clip.Empty() || !surfaceClip.Empty())) {
        SettingsCheckFailed("a DC marked untouched holds settings other than a fresh DC's");
    }
}

#endif

void Dc::Update()
{
    dirty = false;
    if (surfaceDc) {
        canvas.top = reinterpret_cast<uint8_t*>(surface.pixels);
        canvas.pitch = static_cast<ptrdiff_t>(surface.stride) * 4;
        canvas.width = surface.width;
        canvas.height = surface.height;
        canvas.format = PixelFormat::Bgrx32;
        effective = Region::Intersect(surfaceClip, Region(0, 0, surface.width, surface.height));
    } else {
        canvas = bitmap != nullptr ? bitmap->canvas : Canvas{};
        if (!hasClip) {
            ClipToCanvas();
            return;
        }
        effective.SetRect(RECT{0, 0, canvas.width, canvas.height});
    }
    effectiveStale = false;
    if (hasClip) {
        Region own = clip;
        own.Offset(origin.x, origin.y);
        effective.Intersect(own);
    }
    single = effective.IsRect();
    singleRect = single ? effective.Rects()[0] : RECT{0, 0, 0, 0};
}

HDC CreateSurfaceDC(const Surface& surface, POINT origin, const std::vector<RECT>& list)
{
    if (surface.pixels == nullptr || surface.width < 1 || surface.height < 1 ||
        surface.stride < surface.width) {
        return nullptr;
    }
    Dc* dc = TakeDc();
    dc->ChangeSettings(Affects::Canvas, [&](Dc& d) {
        d.surfaceDc = true;
        d.surface = surface;
        d.origin = origin;
        // The list may come from anywhere; its union is what the window shows.
        d.surfaceClip.Clear();
        for (const RECT& r : list) {
            d.surfaceClip.Union(r);
        }
    });
    // A window has no bitmap.
    dc->SetBitmap(nullptr, nullptr);
    HDC handle = static_cast<HDC>(Objects().Insert(dc));
    return handle;
}

void DeleteSurfaceDC(HDC handle)
{
    Dc* dc = GetDc(handle);
    if (dc == nullptr || !dc->surfaceDc) {
        return;
    }
    Recycle(dc, handle);
}

}  // namespace gdi

using namespace gdi;

HDC WINAPI CreateCompatibleDC(HDC reference)
{
    // Any DC, or none, makes the same kind of memory DC: every device here has one format.
    if (reference != nullptr && GetDc(reference) == nullptr) {
        return nullptr;
    }
    // A DC from the free list is fresh already; the table deletes it when it is full.
    return static_cast<HDC>(Objects().Insert(TakeDc()));
}

BOOL WINAPI DeleteDC(HDC handle)
{
    Dc* dc = GetDc(handle);
    if (dc == nullptr || dc->surfaceDc) {
        return FALSE;
    }
    return Recycle(dc, handle) ? TRUE : FALSE;
}

int WINAPI SelectClipRgn(HDC handle, HRGN region)
{
    Dc* dc = GetDc(handle);
    if (dc == nullptr) {
        return ERROR;
    }
    const RegionObject* r = nullptr;
    if (region != nullptr && (r = GetRegionObject(region)) == nullptr) {
        return ERROR;
    }
    dc->ChangeSettings(Affects::Canvas, [&](Dc& d) {
        d.hasClip = r != nullptr;
        if (r != nullptr) {
            d.clip = r->region;
        } else {
            d.clip.Clear();
        }
    });
    dc->Prepare();
    if (dc->Effective().Empty()) {
        return NULLREGION;
    }
    return dc->single ? SIMPLEREGION : COMPLEXREGION;
}

int WINAPI GetClipBox(HDC handle, LPRECT rect)
{
    Dc* dc = GetDc(handle);
    if (dc == nullptr || rect == nullptr) {
        return ERROR;
    }
    dc->Prepare();
    const Region& effective = dc->Effective();
    RECT b = effective.Bounds();
    const int dx = dc->origin.x + dc->viewport.x, dy = dc->origin.y + dc->viewport.y;
    if (!effective.Empty()) {
        b.left -= dx;
        b.right -= dx;
        b.top -= dy;
        b.bottom -= dy;
    }
    *rect = b;
    if (effective.Empty()) {
        return NULLREGION;
    }
    return dc->single ? SIMPLEREGION : COMPLEXREGION;
}

int WINAPI GetDeviceCaps(HDC handle, int index)
{
    Dc* dc = GetDc(handle);
    if (dc == nullptr) {
        return 0;
    }
    switch (index) {
    case BITSPIXEL:
        if (!dc->surfaceDc && dc->bitmap != nullptr && dc->bitmap->reportedBits == 1) {
            return 1;
        }
        return 32;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case NUMCOLORS:
        return -1;
    case HORZRES:
        dc->Prepare();
        return dc->canvas.width;
    case VERTRES:
        dc->Prepare();
        return dc->canvas.height;
    default:
        return 0;
    }
}

BOOL WINAPI SetViewportOrgEx(HDC handle, int x, int y, LPPOINT previous)
{
    Dc* dc = GetDc(handle);
    if (dc == nullptr) {
        return FALSE;
    }
    if (previous != nullptr) {
        *previous = dc->viewport;
    }
    dc->ChangeSettings(Affects::Nothing, [&](Dc& d) { d.viewport = POINT{x, y}; });
    return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC handle, LPPOINT origin)
{
    Dc* dc = GetDc(handle);
    if (dc == nullptr || origin == nullptr) {
        return FALSE;
    }
    *origin = dc->viewport;
    return TRUE;
}

// ---- Text colours and background mode --------------------------------------------------------

COLORREF WINAPI SetTextColor(HDC handle, COLORREF color)
{
    Dc* dc = GetDc(handle);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    const COLORREF previous = dc->textColor;
    dc->ChangeSettings(Affects::Nothing, [&](Dc& d) { d.textColor = color & 0xFFFFFF; });
    return previous;
}

COLORREF WINAPI GetTextColor(HDC handle)
{
    Dc* dc = GetDc(handle);
    return dc != nullptr ? dc->textColor : CLR_INVALID;
}

COLORREF WINAPI SetBkColor(HDC handle, COLORREF color)
{
    Dc* dc = GetDc(handle);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    const COLORREF previous = dc->bkColor;
    dc->ChangeSettings(Affects::Nothing, [&](Dc& d) { d.bkColor = color & 0xFFFFFF; });
    return previous;
}

COLORREF WINAPI GetBkColor(HDC handle)
{
    Dc* dc = GetDc(handle);
    return dc != nullptr ? dc->bkColor : CLR_INVALID;
}

int WINAPI SetBkMode(HDC handle, int mode)
{
    Dc* dc = GetDc(handle);
    if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) {
        return 0;
    }
    const int previous = dc->bkMode;
    dc->ChangeSettings(Affects::Nothing, [&](Dc& d) { d.bkMode = mode; });
    return previous;
}

int WINAPI GetBkMode(HDC handle)
{
    Dc* dc = GetDc(handle);
    return dc != nullptr ? dc->bkMode : 0;
}
