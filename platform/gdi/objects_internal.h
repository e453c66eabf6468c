// The objects behind GDI handles and the one table that maps handles to them. Only the gdi
// folder includes this header.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/region_internal.h"

namespace gdi {

enum class Kind : uint8_t { Dc = 1, Bitmap, Pen, Brush, Font, Region };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Kind kind;
    bool stock = false;
    // How many DCs hold this object selected; such an object cannot be deleted.
    uint32_t selections = 0;
};

// Device bitmaps are kept as 32-bit 0x00RRGGBB rows, top-down, the layout of a window's
// frame, so that a chip drawn on its way to the window is a plain row copy. Monochrome
// bitmaps keep one byte (0 or 1) per pixel.
enum class PixelFormat : uint8_t { Mono, Bgr24, Bgrx32 };

inline int BytesPerPixel(PixelFormat f)
{
    return f == PixelFormat::Mono ? 1 : f == PixelFormat::Bgr24 ? 3 : 4;
}

// Where a DC draws: rows of pixels, with `pitch` the signed distance in bytes from one row
// to the one below it (negative for bottom-up DIBs).
struct Canvas {
    uint8_t* top = nullptr;
    ptrdiff_t pitch = 0;
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Bgr24;

    uint8_t* Row(int y) const { return top + y * pitch; }
    uint8_t* At(int x, int y) const { return Row(y) + x * BytesPerPixel(format); }
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    ~Bitmap() override;

    Canvas canvas;
    bool dib = false;      // a DIB section, whose memory the program can see
    int reportedBits = 0;  // bmBitsPixel as GetObjectA reports it
    uint8_t* memory = nullptr;
    size_t memorySize = 0;
    // Which DC holds the bitmap; a bitmap is selected into at most one DC at a time.
    struct Dc* owner = nullptr;
    // True while GDI has written nothing into the memory. Unless the program was given a
    // pointer to it (and may have written the bits itself), it then still holds zeros.
    bool untouched = true;
    bool exposed = false;  // the program was given a pointer to the memory
};

// A row of one colour in every pixel format, prepared once so that a span fill is a memset
// or a few memcpy of this pattern.
struct ColorPattern {
    static constexpr int PIXELS = 64;
    COLORREF color = 0;
    uint32_t xrgb = 0;  // 0x00RRGGBB
    uint8_t mono = 0;
    bool uniform24 = false;  // all three bytes equal: a 24-bit span is a memset
    uint8_t bgr[PIXELS * 3] = {};

    void Set(COLORREF c);
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    bool null = false;
    ColorPattern pattern;
};

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    bool null = false;
    ColorPattern pattern;
};

struct RegionObject : Object {
    RegionObject() : Object(Kind::Region) {}
    Region region;
};

struct FontFace;  // the resolved face of a font, made on first text use

struct Font : Object {
    Font() : Object(Kind::Font) {}
    ~Font() override;
    LOGFONTA log{};
    FontFace* face = nullptr;  // owned by the text cache, shared between fonts
};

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
    // Changes, to a value no DC had before, whenever a selected object, the clip or the
    // coordinates change: drawing recorded with one stamp can be continued while it holds.
    uint64_t stamp = 0;
};

struct DcState : DcSettings, DcDrawing {};

inline uint64_t dcStamps = 0;

struct Dc : Object, DcState {
    Dc() : Object(Kind::Dc) {}
    // Back to the state of a fresh memory DC: the default objects selected, no clip.
    void Reset();
    void Changed() { stamp = ++dcStamps; }
    // Before any of the settings changes.
    void Touch() { touched = true; }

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
    // After SelectObject of a bitmap: the canvas is worked out when something draws. A DC
    // that only serves as the source of copies, as a renderer's chip DCs do, never needs it.
    void BitmapSelected() { dirty = true; }
    // Logical coordinates to canvas pixels.
    int X(int x) const { return x + origin.x + viewport.x; }
    int Y(int y) const { return y + origin.y + viewport.y; }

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
};

// Selection counts keep a selected object from being deleted. Stock objects are never
// deleted, so they are not counted.
inline void Hold(Object* o)
{
    if (!o->stock) {
        o->selections++;
    }
}
inline void Unhold(Object* o)
{
    if (!o->stock) {
        o->selections--;
    }
}

// ---- The handle table -------------------------------------------------------------------------

// A handle holds a kind tag, a generation and a slot: kind (bits 56..63, with the top bit set
// so that GDI handles never equal the window manager's), generation (bits 24..55) and slot + 1
// (bits 0..23).
class ObjectTable {
public:
    HGDIOBJ Add(std::unique_ptr<Object> object) { return Insert(object.release()); }
    std::unique_ptr<Object> Remove(HGDIOBJ handle) { return std::unique_ptr<Object>(Take(handle)); }

    // The two halves of Add and Remove without the ownership wrapper, for objects kept on a
    // free list of their own: Insert takes ownership of the object (and deletes it when the
    // table is full), Take gives it back and retires the handle.
    HGDIOBJ Insert(Object* object)
    {
        if (freeCount_ == 0) [[unlikely]] {
            return InsertGrowing(object);
        }
        return Place(free_[--freeCount_], object);
    }
    // Retires a handle that Get has just accepted; false when there is no room to remember
    // its slot for reuse, and then the handle stays valid.
    bool Retire(HGDIOBJ handle)
    {
        if (freeCount_ == freeCapacity_ && !GrowFree()) [[unlikely]] {
            return false;
        }
        const uint32_t slot = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle) & 0xFFFFFF) - 1;
        Slot& s = slots_[slot];
        s.object = nullptr;
        // Generation 0 is never handed out, so a handle forged as all zero bits never matches.
        s.generation = s.generation == 0xFFFFFFFFu ? 1 : s.generation + 1;
        free_[freeCount_++] = slot;
        return true;
    }
    // Whether Retire can take a handle without growing its list of free slots.
    bool RetiresWithoutGrowing() const { return freeCount_ < freeCapacity_; }
    Object* Take(HGDIOBJ handle)
    {
        Object* object = Get(handle);
        return object != nullptr && Retire(handle) ? object : nullptr;
    }

    Object* Get(HGDIOBJ handle) const
    {
        const uintptr_t v = reinterpret_cast<uintptr_t>(handle);
        const uint32_t slot = static_cast<uint32_t>(v & 0xFFFFFF);
        if ((v >> 63) == 0 || slot == 0 || slot > size_) {
            return nullptr;
        }
        const Slot& s = slots_[slot - 1];
        if (s.generation != static_cast<uint32_t>(v >> 24) || s.object == nullptr) {
            return nullptr;
        }
        if (static_cast<uint8_t>(s.object->kind) != ((v >> 56) & 0x7F)) {
            return nullptr;
        }
        return s.object;
    }
    // The object if the handle names a live object of that kind.
    Object* Get(HGDIOBJ handle, Kind kind) const
    {
        const uintptr_t v = reinterpret_cast<uintptr_t>(handle);
        if ((v >> 56) != (0x80u | static_cast<uint8_t>(kind))) {
            return nullptr;
        }
        const uint32_t slot = static_cast<uint32_t>(v & 0xFFFFFF);
        if (slot == 0 || slot > size_) {
            return nullptr;
        }
        const Slot& s = slots_[slot - 1];
        return s.generation == static_cast<uint32_t>(v >> 24) ? s.object : nullptr;
    }

private:
    struct Slot {
        Object* object;  // owned
        uint32_t generation;
    };
    HGDIOBJ Place(uint32_t slot, Object* object)
    {
        Slot& s = slots_[slot];
        const uintptr_t kind = static_cast<uintptr_t>(object->kind) | 0x80;
        s.object = object;
        const uintptr_t v = (kind << 56) | (static_cast<uintptr_t>(s.generation) << 24) | (slot + 1);
        return reinterpret_cast<HGDIOBJ>(v);
    }
    HGDIOBJ InsertGrowing(Object* object);
    bool GrowFree();

    // Plain storage that lives as long as the process, so that no static destructor can pull
    // the table away from a late DeleteObject.
    Slot* slots_ = nullptr;
    uint32_t size_ = 0, capacity_ = 0;
    uint32_t* free_ = nullptr;
    uint32_t freeCount_ = 0, freeCapacity_ = 0;
};

extern ObjectTable objectTable;
inline ObjectTable& Objects()
{
    return objectTable;
}

template <class T>
T* Get(HGDIOBJ handle, Kind kind)
{
    return static_cast<T*>(Objects().Get(handle, kind));
}
// The DCs found last, by the low bits of their handles: a renderer uses a few DCs for
// thousands of calls. An entry goes when its handle is retired.
struct DcCacheEntry {
    HDC handle = nullptr;  // a null handle finds no DC, as it should
    Dc* dc = nullptr;
};
constexpr size_t DC_CACHE_SIZE = 16;
inline DcCacheEntry dcCache[DC_CACHE_SIZE];

inline Dc* GetDc(HDC handle)
{
    DcCacheEntry& e = dcCache[reinterpret_cast<uintptr_t>(handle) % DC_CACHE_SIZE];
    if (e.handle == handle) {
        return e.dc;
    }
    Dc* dc = Get<Dc>(handle, Kind::Dc);
    if (dc != nullptr) {
        e = DcCacheEntry{handle, dc};
    }
    return dc;
}
inline void ForgetDcHandle(HDC handle)
{
    DcCacheEntry& e = dcCache[reinterpret_cast<uintptr_t>(handle) % DC_CACHE_SIZE];
    if (e.handle == handle) {
        e = DcCacheEntry{};
    }
}
inline Bitmap* GetBitmap(HGDIOBJ b)
{
    return Get<Bitmap>(b, Kind::Bitmap);
}
inline Brush* GetBrush(HGDIOBJ b)
{
    return Get<Brush>(b, Kind::Brush);
}
inline Pen* GetPen(HGDIOBJ p)
{
    return Get<Pen>(p, Kind::Pen);
}
inline RegionObject* GetRegionObject(HGDIOBJ r)
{
    return Get<RegionObject>(r, Kind::Region);
}
inline Font* GetFont(HGDIOBJ f)
{
    return Get<Font>(f, Kind::Font);
}

// Stock objects, made on first use.
HGDIOBJ Stock(int index);
HGDIOBJ StockMonoBitmap();
HGDIOBJ DefaultFont();

// What a new memory DC holds: the stock black pen, white brush, default font and the
// one-pixel monochrome bitmap.
const DcState& FreshDcState();

inline RECT Intersect(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}
inline bool IsEmpty(const RECT& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

// Pixel memory for bitmaps: zeroed and 64-byte aligned.
uint8_t* AllocatePixels(size_t size);
void FreePixels(uint8_t* memory, size_t size);

// Makes a bitmap of the given format with zeroed pixels; null when the size is unusable.
std::unique_ptr<Bitmap> MakeBitmap(int width, int height, PixelFormat format, bool bottomUp);

// ---- Pixels ----------------------------------------------------------------------------------

inline uint32_t ColorToXrgb(COLORREF c)
{
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF XrgbToColor(uint32_t p)
{
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}
inline uint8_t XrgbToMono(uint32_t p)
{
    const uint32_t luma = ((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11;
    return luma >= 128 * 100 ? 1 : 0;
}

inline uint32_t ReadXrgb(const Canvas& c, int x, int y)
{
    const uint8_t* p = c.At(x, y);
    switch (c.format) {
    case PixelFormat::Mono:
        return *p ? 0xFFFFFF : 0;
    case PixelFormat::Bgr24:
        return p[0] | (p[1] << 8) | (p[2] << 16);
    case PixelFormat::Bgrx32: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v & 0xFFFFFF;
    }
    }
    return 0;
}

inline void WriteXrgb(const Canvas& c, int x, int y, uint32_t v)
{
    uint8_t* p = c.At(x, y);
    switch (c.format) {
    case PixelFormat::Mono:
        *p = XrgbToMono(v);
        break;
    case PixelFormat::Bgr24:
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        break;
    case PixelFormat::Bgrx32:
        v &= 0xFFFFFF;
        std::memcpy(p, &v, 4);
        break;
    }
}

// ---- Drawing kernels: the pixel work of every call, given rectangles already clipped ---------

// Fills pixels [x0, x1) of row y with the pattern's colour. The span lies inside the canvas.
// Writes one pixel of the pattern's colour at (x, y) of the canvas.
inline void Plot(const Canvas& c, int x, int y, const ColorPattern& pattern)
{
    uint8_t* p = c.At(x, y);
    switch (c.format) {
    case PixelFormat::Mono:
        *p = pattern.mono;
        break;
    case PixelFormat::Bgr24:
        std::memcpy(p, pattern.bgr, 3);
        break;
    case PixelFormat::Bgrx32:
        std::memcpy(p, &pattern.xrgb, 4);
        break;
    }
}
void FillSpan(const Canvas& c, int x0, int x1, int y, const ColorPattern& pattern);
void FillBlock(const Canvas& c, const RECT& clip, const ColorPattern& pattern);

// Middle rows of filled squares, built once per size and colour pair.
struct RowTemplateCache {
    std::vector<uint8_t> row;
    int width = -1, stride = 0;
    COLORREF pen = 0, brush = 0;
    PixelFormat format = PixelFormat::Mono;
};

// The middle row of a run of squares: pen, brush x (stride - 1), pen, ... over width pixels.
const uint8_t* SquaresRow(PixelFormat f, int width, int stride, const ColorPattern& pen,
                          const ColorPattern& brush, RowTemplateCache& cache);

// A row of `count` squares, each `first` moved right by (width - 1) times its index, so that
// neighbours share their outline column, as Rectangle draws them one by one. Only the pixels
// inside `clip` are touched. A null brush leaves the insides.
void DrawSquares(const Canvas& c, const RECT& first, int count, const RECT& clip, const ColorPattern& pen,
                 const ColorPattern* brush, RowTemplateCache& cache);

// Copies n pixels between two colour formats (24 or 32 bits), converting as needed. The two
// runs do not overlap.
void ConvertPixels(uint8_t* to, PixelFormat toFormat, const uint8_t* from, PixelFormat fromFormat, int n);

// Copies `rows` rows of `pixels` 32-bit pixels, each ANDed with mask, between two runs of
// rows (pitches in bytes) that do not overlap.
void CopyPixelRows(uint32_t* to, ptrdiff_t toPitch, const uint32_t* from, ptrdiff_t fromPitch, int pixels,
                   int rows, uint32_t mask);

struct Block;
// Copies rows [line, line + rows) of `count` blocks of 16 32-bit pixels, each ANDed with
// mask, side by side into 32-bit rows from `to` on.
void CopyChipRows(uint8_t* to, ptrdiff_t toPitch, const Block* blocks, int count, int line, int rows,
                  uint32_t mask);

// Copies `rows` rows of `bytes` bytes between two runs of rows that do not overlap.
void CopyRowsOf(uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch, size_t bytes,
                int rows);

// Copies w x h pixels of one format, rows in an order safe for overlapping blocks.
void CopyRows(const Canvas& d, int dx, int dy, const Canvas& s, int sx, int sy, int w, int h);

// Copies w x h pixels from a canvas at (sx, sy) to the DC's canvas at (dx, dy) with a raster
// operation, converting formats; a monochrome source takes the DC's text and background
// colours, and a colour source becomes monochrome by its own background colour.
void CopyBlock(const Dc& dst, const Canvas& s, COLORREF sourceBack, int dx, int dy, int sx, int sy, int w,
               int h, DWORD rop);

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

// ---- Deferred drawing ------------------------------------------------------------------------
//
// Squares, fills and same-format copies into a bitmap are recorded instead of drawn, and
// drawn in bands of rows when someone looks at the bitmap. A paint of thousands of cells in
// five layers then touches each row of its off-screen bitmap while it is in the cache, not
// five times over the whole frame. Copying the recorded bitmap to another DC draws the bands
// into a scratch buffer on the way, and a bitmap deleted after that never needs its own
// memory written at all. As on Windows, a program that touches a DIB section's bits directly
// synchronises with GdiFlush.

// Each returns true when it recorded the drawing; false means: draw it now.
bool DeferSquare(Dc& dc, const RECT& r, const Pen& pen, const Brush* brush);
bool DeferFill(Dc& dc, const RECT& r, const ColorPattern& pattern);
bool DeferCopy(Dc& dst, const RECT& target, Dc& src, int sx, int sy);
// Copies from a bitmap with recorded drawing to another DC, drawing the bands on the way;
// false when the source has nothing recorded.
bool CopyFromDeferred(Dc& dst, const RECT& target, Dc& src, int sx, int sy);
// Draws everything recorded into the bitmaps' memory.
void FlushDeferred();
// Before a bitmap is deleted: recorded drawing into it is dropped, and drawing that reads it
// is done first.
void ForgetDeferred(Bitmap* bitmap);
// Before drawing into the DC's canvas without recording, and before reading it.
void BeforeDirectDraw(Dc& dc);
void BeforeDirectRead(const Dc& dc);

// A row of squares that share their outline columns, as a renderer draws a row of cells,
// is one record entry. The next square of the row only extends it: that is checked first,
// before anything else a Rectangle does, because a paint draws tens of thousands of them.
struct SquareRun {
    const Dc* dc = nullptr;  // none: the last entry is not a row of squares
    uint64_t stamp = 0;      // the DC's stamp when the row was recorded
    RECT next{};             // the square that continues the row, in the DC's coordinates
    int step = 0;            // square width - 1: neighbours share a column
    LONG right = 0;          // the right edge of the row so far, in canvas pixels
    LONG clipRight = 0;
    // Squares added here and not yet written into the record's entry (see SyncRuns).
    int added = 0;
    int* count = nullptr;
    LONG* boundsRight = nullptr;
};
extern SquareRun squareRun;

// Records Rectangle(left, top, right, bottom) if it continues the row of squares last
// recorded through the same DC in the same state; false means: take the general way.
inline bool ExtendSquares(const Dc& dc, int left, int top, int right, int bottom)
{
    SquareRun& run = squareRun;
    if (run.dc != &dc || run.stamp != dc.stamp || left != run.next.left || top != run.next.top ||
        right != run.next.right || bottom != run.next.bottom) {
        return false;
    }
    run.right += run.step;
    run.added++;
    run.next.left += run.step;
    run.next.right += run.step;
    return true;
}

// One block of recorded copying: `width` pixels of rows that start at `from` and lie `pitch`
// bytes apart. Sources stay alive and unchanged while a record reads them.
struct Block {
    const uint8_t* from;
    ptrdiff_t pitch;
    int width;
    PixelFormat format;
};

// The same for BitBlt SRCCOPY: the row of blocks that the last BitBlt into a recorded bitmap
// began or extended, as a renderer copies the chips of one row of cells.
struct CopyRun {
    const Dc* dc = nullptr;  // the DC it was recorded through, with its stamp then
    uint64_t stamp = 0;
    int dx = 0;             // the DC's coordinates to canvas pixels, while the stamp holds
    int y = 0, height = 0;  // the blocks' rows before clipping, in the DC's coordinates
    int nextX = 0;          // where the next block starts, in the DC's coordinates
    int clipRight = 0;      // the right edge of the clip, in the DC's coordinates
    int skipTop = 0;        // rows clipped away above the blocks
    int rows = 0;           // rows that remain
    bool chips = false;     // every block so far is 16 pixels of 32 bits; so must the next be
    std::vector<Block>* blocks = nullptr;
    // Blocks added here, not yet written into the record's entry with its new right edge.
    int added = 0;
    int* count = nullptr;
    LONG* shapeRight = nullptr;
    LONG* boundsRight = nullptr;
};
extern CopyRun copyRun;

// Records BitBlt(dst, x, y, width, height, src, sx, sy, SRCCOPY) if the block continues the
// row last recorded through the same DC in the same state, lies inside the clip and comes
// whole from a bitmap; false means: take the general way.
inline bool ExtendCopy(const Dc& dst, int x, int y, int width, int height, const Dc& src, int sx, int sy)
{
    CopyRun& run = copyRun;
    if (run.dc != &dst || run.stamp != dst.stamp || x != run.nextX || y != run.y || height != run.height ||
        width <= 0 || x + width > run.clipRight || (run.chips && width != 16)) {
        return false;
    }
    // From a bitmap of 32 bits in a DC whose settings are a fresh one's (no viewport), as a
    // renderer's chip DCs are; anything else goes the general way.
    const Bitmap* from = src.bitmap;
    if (src.touched || from == nullptr || from == dst.bitmap || from->canvas.format != PixelFormat::Bgrx32) {
        return false;
    }
    const Canvas& sc = from->canvas;
    const int py = sy + run.skipTop;
    if (sx < 0 || py < 0 || sx + width > sc.width || py + run.rows > sc.height) {
        return false;
    }
    // The general way grows the list of blocks; this one only fills it.
    std::vector<Block>& blocks = *run.blocks;
    if (blocks.size() == blocks.capacity()) [[unlikely]] {
        return false;
    }
    blocks.push_back(Block{sc.top + py * sc.pitch + sx * 4, sc.pitch, width, PixelFormat::Bgrx32});
    run.added++;
    run.nextX = x + width;
    return true;
}

// The brush a handle names: a brush object, or a system colour index plus one.
Brush* BrushFromHandle(HBRUSH brush);

}  // namespace gdi
