// GDI's handle table, stock objects, pens, brushes, system colours, and the calls that work
// on any kind of object: SelectObject, DeleteObject, GetObjectA.
#include <array>
#include <cstdlib>

#include "platform/gdi/dc_internal.h"
#include "platform/gdi/object_table_internal.h"
#include "platform/gdi/pixels_internal.h"

namespace gdi {

// ---- Table -----------------------------------------------------------------------------------

// Calls at exit still reach GDI objects (the stock objects among them) after the static
// destructors have begun, so the table is never destroyed.
constinit handles::Lasting<ObjectTable> objectTable;

// ---- Colour patterns -------------------------------------------------------------------------

void ColorPattern::Set(COLORREF c)
{
    // The top byte of the COLORREF is dropped here, so a brush made with 0x02112233 is stored, and
    // later reported by GetObjectA and BrushColor, as 0x112233.
    color = c & 0xFFFFFF;
    xrgb = ColorToXrgb(color);
    mono = XrgbToMono(xrgb);
    // In xrgb blue is the lowest byte, the reverse of a COLORREF. RGB(0, 120, 215) becomes
    // 0x0078D7, which gives b = 215, g = 120, r = 0, stored in that order as a 24-bit row needs
    // it.
    const uint8_t b = static_cast<uint8_t>(xrgb), g = static_cast<uint8_t>(xrgb >> 8),
                  r = static_cast<uint8_t>(xrgb >> 16);
    uniform24 = b == g && g == r;
    // The table holds 64 pixels, 192 bytes. FillSpan copies this much first and then doubles what
    // it wrote: a span of 100 pixels (300 bytes) takes one copy of 192 bytes and one of 108.
    for (int i = 0; i < PIXELS; i++) {
        bgr[3 * i] = b;
        bgr[3 * i + 1] = g;
        bgr[3 * i + 2] = r;
    }
}

// ---- Stock objects and system colours --------------------------------------------------------

namespace {

// Valid indices run from 0 to 30. The same count bounds the small brush values 1 to 31 that
// BrushFromHandle and ResolveBrush accept, so it has to match the table below.
constexpr int SYS_COLOR_COUNT = 31;

// The system colours of the program's one quiet look.
constexpr std::array<COLORREF, SYS_COLOR_COUNT> SYS_COLORS = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 0, 0),        // COLOR_BACKGROUND
    RGB(153, 180, 209),  // COLOR_ACTIVECAPTION
    RGB(191, 205, 219),  // COLOR_INACTIVECAPTION
    RGB(240, 240, 240),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(100, 100, 100),  // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
    RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
    RGB(244, 247, 252),  // COLOR_INACTIVEBORDER
    RGB(171, 171, 171),  // COLOR_APPWORKSPACE
    RGB(0, 120, 215),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240),  // COLOR_BTNFACE
    RGB(160, 160, 160),  // COLOR_BTNSHADOW
    RGB(109, 109, 109),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105),  // COLOR_3DDKSHADOW
    RGB(227, 227, 227),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(0, 0, 0),        // 25, unused
    RGB(0, 102, 204),    // COLOR_HOTLIGHT
    RGB(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(0, 120, 215),    // COLOR_MENUHILIGHT
    RGB(240, 240, 240),  // COLOR_MENUBAR
};

// Covers indices 0 to 17. Slots that the constructor below does not fill stay null, and
// GetStockObject returns null for them.
constexpr int STOCK_COUNT = 18;

// Holds the handles of the shared objects, each marked stock: DeleteObject reports success but
// leaves them in the table, and Hold and Unhold do not count them. `objects` is indexed by the
// Windows stock number, `sysBrushes` by the plain colour index, without the plus one.
struct StockObjects {
    std::array<HGDIOBJ, STOCK_COUNT> objects{};
    std::array<HGDIOBJ, SYS_COLOR_COUNT> sysBrushes{};
    HGDIOBJ monoBitmap = nullptr;

    StockObjects()
    {
        const COLORREF brushColors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                        RGB(64, 64, 64), RGB(0, 0, 0)};
        // WHITE_BRUSH to BLACK_BRUSH are the consecutive numbers 0 to 4, so the colours above must
        // stay in that order, from white to black.
        for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; i++) {
            objects[i] = MakeBrush(brushColors[i], false);
        }
        objects[NULL_BRUSH] = MakeBrush(0, true);
        objects[WHITE_PEN] = MakePen(RGB(255, 255, 255), false);
        objects[BLACK_PEN] = MakePen(RGB(0, 0, 0), false);
        objects[NULL_PEN] = MakePen(0, true);
        for (int i = 0; i < SYS_COLOR_COUNT; i++) {
            sysBrushes[i] = MakeBrush(SYS_COLORS[i], false);
        }
        // This is the bitmap a fresh DC starts with. Because it is stock, SelectBitmap never gives
        // it an owner, and many DCs can hold it at the same time.
        auto mono = MakeBitmap(1, 1, PixelFormat::Mono, false);
        mono->stock = true;
        mono->reportedBits = 1;
        monoBitmap = Objects().Add(std::move(mono));
    }

    static HGDIOBJ MakeBrush(COLORREF color, bool null)
    {
        auto b = std::make_unique<Brush>();
        b->stock = true;
        b->null = null;
        b->pattern.Set(color);
        return Objects().Add(std::move(b));
    }
    static HGDIOBJ MakePen(COLORREF color, bool null)
    {
        auto p = std::make_unique<Pen>();
        p->stock = true;
        p->null = null;
        p->style = null ? PS_NULL : PS_SOLID;
        p->pattern.Set(color);
        return Objects().Add(std::move(p));
    }
};

// Made on first use and never destroyed: stock objects outlive every caller.
StockObjects* stocks = nullptr;

// The pointer is set only after the constructor has finished, so nothing the constructor calls may
// come back through Stocks(): it would still find null and start a second set.
inline StockObjects& Stocks()
{
    if (stocks == nullptr) {
        stocks = new StockObjects;
    }
    return *stocks;
}

}  // namespace

// Does no range check: the index must be from 0 to 17. GetStockObject checks before it calls this.
HGDIOBJ Stock(int index)
{
    return Stocks().objects[index];
}
HGDIOBJ StockMonoBitmap()
{
    return Stocks().monoBitmap;
}

// The settings a DC starts from, built once. Each handle is stored with the object pointer it
// resolves to, and the two must always name the same object. No Hold is needed, because everything
// selected here is stock.
const DcState& FreshDcState()
{
    static const DcState fresh = [] {
        DcState d;
        d.penHandle = Stock(BLACK_PEN);
        d.pen = GetPen(d.penHandle);
        d.brushHandle = Stock(WHITE_BRUSH);
        d.brush = GetBrush(d.brushHandle);
        d.fontHandle = DefaultFont();
        d.font = GetFont(d.fontHandle);
        d.bitmapHandle = StockMonoBitmap();
        d.bitmap = GetBitmap(d.bitmapHandle);
        return d;
    }();
    return fresh;
}

// Values 1 to 31 are taken as a colour index plus one before the handle table is asked:
// COLOR_BTNFACE is 15, so the value 16 gives sysBrushes[15]. A real handle in that range would
// never be looked up, so handles must lie outside it.
Brush* BrushFromHandle(HBRUSH brush)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    if (v >= 1 && v <= SYS_COLOR_COUNT) {
        return GetBrush(Stocks().sysBrushes[v - 1]);
    }
    return GetBrush(brush);
}

HBRUSH ResolveBrush(HBRUSH brush)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    if (v >= 1 && v <= SYS_COLOR_COUNT) {
        return static_cast<HBRUSH>(Stocks().sysBrushes[v - 1]);
    }
    // The lookup checks the kind as well as the handle, so a live pen or font handle also gives
    // null.
    return GetBrush(brush) != nullptr ? brush : nullptr;
}

// On failure *color is left untouched, so a caller must test the result before using it.
bool BrushColor(HBRUSH brush, COLORREF* color)
{
    Brush* b = BrushFromHandle(brush);
    if (b == nullptr || b->null) {
        return false;
    }
    // A null pointer is allowed, for a caller that only asks whether the brush paints a colour.
    if (color != nullptr) {
        *color = b->pattern.color;
    }
    return true;
}

Font::~Font() = default;

}  // namespace gdi

using namespace gdi;

HGDIOBJ WINAPI GetStockObject(int index)
{
    // The font numbers are answered first because StockObjects has no fonts: DEFAULT_GUI_FONT is
    // 17, which would pass the range check below and find an empty slot.
    if (index == DEFAULT_GUI_FONT || index == SYSTEM_FONT || index == ANSI_VAR_FONT ||
        index == DEVICE_DEFAULT_FONT) {
        return DefaultFont();
    }
    if (index < 0 || index >= STOCK_COUNT) {
        return nullptr;
    }
    return Stock(index);
}

// An index out of range gives 0, which is also the value of black, so the result alone does not
// show a bad index.
DWORD WINAPI GetSysColor(int index)
{
    if (index < 0 || index >= SYS_COLOR_COUNT) {
        return 0;
    }
    return SYS_COLORS[index];
}

// Takes the plain colour index, unlike the plus-one values of BrushFromHandle. The brush is
// shared, and passing it to DeleteObject does no harm because stock objects stay.
HBRUSH WINAPI GetSysColorBrush(int index)
{
    if (index < 0 || index >= SYS_COLOR_COUNT) {
        return nullptr;
    }
    return static_cast<HBRUSH>(Stocks().sysBrushes[index]);
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color)
{
    if (style < PS_SOLID || style > PS_INSIDEFRAME) {
        return nullptr;
    }
    auto p = std::make_unique<Pen>();
    p->style = style;
    p->null = style == PS_NULL;
    // Widths of zero or less become 1, and GetObjectA later reports that 1 instead of the width
    // asked for.
    p->width = width < 1 ? 1 : width;
    p->pattern.Set(color);
    return static_cast<HPEN>(Objects().Add(std::move(p)));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
    auto b = std::make_unique<Brush>();
    b->pattern.Set(color);
    return static_cast<HBRUSH>(Objects().Add(std::move(b)));
}

DWORD WINAPI GetObjectType(HGDIOBJ object)
{
    Object* o = Objects().Get(object);
    if (o == nullptr) {
        return 0;
    }
    switch (o->kind) {
    case Kind::Dc:
        return static_cast<Dc*>(o)->surfaceDc ? OBJ_DC : OBJ_MEMDC;
    case Kind::Bitmap:
        return OBJ_BITMAP;
    case Kind::Pen:
        return OBJ_PEN;
    case Kind::Brush:
        return OBJ_BRUSH;
    case Kind::Font:
        return OBJ_FONT;
    case Kind::Region:
        return OBJ_REGION;
    }
    return 0;
}

BOOL WINAPI DeleteObject(HGDIOBJ object)
{
    Object* o = Objects().Get(object);
    if (o == nullptr || o->kind == Kind::Dc) {
        return FALSE;
    }
    // Reports success without removing anything, so a program may delete what GetStockObject or
    // GetSysColorBrush gave it and the handle goes on working.
    if (o->stock) {
        return TRUE;
    }
    // An object still selected into a DC stays: the DC would otherwise draw with freed memory.
    if (o->selections > 0) {
        return FALSE;
    }
    // Remove retires the handle and returns the owning pointer. Nothing keeps that pointer, so the
    // object's destructor runs at the end of this statement.
    Objects().Remove(object);
    return TRUE;
}

namespace {

// Returns the handle selected before, or null when the bitmap is refused. Each refusal comes
// before the first change, so a refused call leaves the DC and both bitmaps as they were.
HGDIOBJ SelectBitmap(Dc* dc, Bitmap* b, HGDIOBJ object)
{
    // Only memory DCs hold bitmaps, and a bitmap sits in one DC at a time.
    if (dc->surfaceDc) {
        return nullptr;
    }
    // Has to come before the owner test: a bitmap already in this DC has an owner, and selecting
    // it again would otherwise be refused.
    if (b == dc->bitmap) {
        return object;
    }
    if (b->owner != nullptr && !b->stock) {
        return nullptr;
    }
    Bitmap* old = dc->bitmap;
    HGDIOBJ previous = dc->bitmapHandle;
    if (old != nullptr) {
        if (old->owner == dc) {
            old->owner = nullptr;
        }
        Unhold(old);
    }
    // From here on the count is above zero for a bitmap that is not stock, so DeleteObject refuses
    // it until another bitmap takes its place.
    Hold(b);
    if (!b->stock) {
        b->owner = dc;
    }
    dc->SetBitmap(b, object);
    return previous;
}

HGDIOBJ SelectOther(Dc* dc, HDC dcHandle, HGDIOBJ object)
{
    Object* o = Objects().Get(object);
    if (o == nullptr) {
        return nullptr;
    }
    HGDIOBJ previous = nullptr;
    // Exchanges one kind of object in the DC. The two member pointers must name the pointer and
    // the handle of the same kind, since both are written together.
    auto swap = [&](auto DcSettings::*slot, HGDIOBJ DcSettings::*handleSlot, auto* next) -> HGDIOBJ {
        dc->ChangeSettings(Affects::Nothing, [&](Dc& d) {
            previous = d.*handleSlot;
            // Selecting the object that is already selected takes its count from 1 to 0 and back
            // to 1. That is harmless, because Unhold only counts and never deletes.
            if (d.*slot != nullptr) {
                Unhold(d.*slot);
            }
            Hold(next);
            d.*slot = next;
            d.*handleSlot = object;
        });
        return previous;
    };
    switch (o->kind) {
    case Kind::Pen:
        return swap(&DcSettings::pen, &DcSettings::penHandle, static_cast<Pen*>(o));
    case Kind::Brush:
        return swap(&DcSettings::brush, &DcSettings::brushHandle, static_cast<Brush*>(o));
    case Kind::Font:
        return swap(&DcSettings::font, &DcSettings::fontHandle, static_cast<Font*>(o));
    // A region gives back the type that SelectClipRgn returns, widened to a handle, and not a
    // previous object; callers must not select or delete that value.
    case Kind::Region: {
        const int type = SelectClipRgn(dcHandle, static_cast<HRGN>(object));
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(type));
    }
    case Kind::Bitmap:
    case Kind::Dc:
        return nullptr;
    }
    return nullptr;
}

}  // namespace

HGDIOBJ WINAPI SelectObject(HDC dcHandle, HGDIOBJ object)
{
    Dc* dc = GetDc(dcHandle);
    if (dc == nullptr) {
        return nullptr;
    }
    // Bitmaps are split off first because they have owner rules of their own. Any other kind, or a
    // dead handle, fails this lookup by kind and is sorted out in SelectOther.
    if (Bitmap* b = GetBitmap(object)) {
        return SelectBitmap(dc, b, object);
    }
    return SelectOther(dc, dcHandle, object);
}

HGDIOBJ WINAPI GetCurrentObject(HDC dcHandle, UINT type)
{
    Dc* dc = GetDc(dcHandle);
    if (dc == nullptr) {
        return nullptr;
    }
    switch (type) {
    case OBJ_PEN:
        return dc->penHandle;
    case OBJ_BRUSH:
        return dc->brushHandle;
    case OBJ_FONT:
        return dc->fontHandle;
    case OBJ_BITMAP:
        return dc->bitmapHandle;
    default:
        return nullptr;
    }
}

// With a null buffer the result is the size needed, whatever `size` says. Otherwise it is the
// number of bytes written, or 0 with the buffer untouched when `size` is too small.
int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer)
{
    Object* o = Objects().Get(object);
    if (o == nullptr || size < 0) {
        return 0;
    }
    switch (o->kind) {
    case Kind::Bitmap: {
        const Bitmap* b = static_cast<Bitmap*>(o);
        BITMAP bm{};
        bm.bmType = 0;
        bm.bmWidth = b->canvas.width;
        bm.bmHeight = b->canvas.height;
        bm.bmPlanes = 1;
        // The reported depth can differ from the canvas, which keeps a monochrome pixel in a whole
        // byte. The 1 x 1 stock bitmap reports 1 bit, so its row width below is ((1 + 15) / 16) *
        // 2 = 2 bytes.
        bm.bmBitsPixel = static_cast<WORD>(b->reportedBits);
        // Rows of a DIB are as the program sees them; a device bitmap reports the width in
        // bytes that its reported depth would take, padded to a WORD.
        bm.bmWidthBytes = b->dib ? static_cast<LONG>(b->canvas.pitch < 0 ? -b->canvas.pitch : b->canvas.pitch)
                                 : ((b->canvas.width * b->reportedBits + 15) / 16) * 2;
        bm.bmBits = b->dib ? b->memory : nullptr;
        if (buffer == nullptr) {
            return sizeof(BITMAP);
        }
        // A DIB section fills the larger structure only when the buffer has room for it; a smaller
        // buffer gets the plain BITMAP. The null-buffer answer above is sizeof(BITMAP) for DIB
        // sections too.
        if (b->dib && size >= static_cast<int>(sizeof(DIBSECTION))) {
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = b->canvas.width;
            // A negative pitch means bottom-up rows, which a BITMAPINFOHEADER shows as a positive
            // height: ten rows are reported as 10 when bottom-up and as -10 when top-down.
            ds.dsBmih.biHeight = b->canvas.pitch < 0 ? b->canvas.height : -b->canvas.height;
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = static_cast<WORD>(b->reportedBits);
            ds.dsBmih.biCompression = BI_RGB;
            ds.dsBmih.biSizeImage = static_cast<DWORD>(b->memorySize);
            std::memcpy(buffer, &ds, sizeof ds);
            return sizeof(DIBSECTION);
        }
        if (size < static_cast<int>(sizeof(BITMAP))) {
            return 0;
        }
        std::memcpy(buffer, &bm, sizeof bm);
        return sizeof(BITMAP);
    }
    case Kind::Pen: {
        const Pen* p = static_cast<Pen*>(o);
        // LOGPEN keeps the width in the x of a POINT; y carries nothing and is set to 0.
        LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->pattern.color};
        if (buffer == nullptr) {
            return sizeof(LOGPEN);
        }
        if (size < static_cast<int>(sizeof(LOGPEN))) {
            return 0;
        }
        std::memcpy(buffer, &lp, sizeof lp);
        return sizeof(LOGPEN);
    }
    case Kind::Brush: {
        const Brush* b = static_cast<Brush*>(o);
        LOGBRUSH lb{static_cast<UINT>(b->null ? BS_NULL : BS_SOLID), b->pattern.color, 0};
        if (buffer == nullptr) {
            return sizeof(LOGBRUSH);
        }
        if (size < static_cast<int>(sizeof(LOGBRUSH))) {
            return 0;
        }
        std::memcpy(buffer, &lb, sizeof lb);
        return sizeof(LOGBRUSH);
    }
    case Kind::Font: {
        const Font* f = static_cast<Font*>(o);
        if (buffer == nullptr) {
            return sizeof(LOGFONTA);
        }
        if (size < static_cast<int>(sizeof(LOGFONTA))) {
            return 0;
        }
        // Copies the description the font was created with, not the face that text drawing
        // resolved from it.
        std::memcpy(buffer, &f->log, sizeof(LOGFONTA));
        return sizeof(LOGFONTA);
    }
    case Kind::Dc:
    case Kind::Region:
        return 0;
    }
    return 0;
}
