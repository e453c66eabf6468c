// The objects behind GDI handles (bitmaps, pens, brushes, fonts, regions; DCs are in
// dc_internal.h) and what they are made of. Only the gdi folder and its tests include this.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/region_internal.h"
#include "platform/handles/handle_tags_internal.h"

namespace gdi {

// The kinds of GDI objects, each with its handle tag from the layer's registry.
enum class Kind : uint8_t {
    Dc = static_cast<uint8_t>(handles::Tag::Dc),
    Bitmap = static_cast<uint8_t>(handles::Tag::Bitmap),
    Pen = static_cast<uint8_t>(handles::Tag::Pen),
    Brush = static_cast<uint8_t>(handles::Tag::Brush),
    Font = static_cast<uint8_t>(handles::Tag::Font),
    Region = static_cast<uint8_t>(handles::Tag::Region),
};

inline handles::Tag TagOf(Kind kind)
{
    return static_cast<handles::Tag>(kind);
}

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

// Device bitmaps are kept as 32-bit 0x00RRGGBB rows, top-down, the layout of a window's
// frame, so that a picture copied to a window is a plain row copy. Monochrome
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

// Stock objects, made on first use.
HGDIOBJ Stock(int index);
HGDIOBJ StockMonoBitmap();
HGDIOBJ DefaultFont();
// What the default font asks for; any thread may call it.
LOGFONTA DefaultFontLog();

// The brush a handle names: a brush object, or a system colour index plus one.
Brush* BrushFromHandle(HBRUSH brush);

// Pixel memory for bitmaps, 64-byte aligned: zeroed, unless the caller is about to write
// every byte of it and asks for it as it comes.
uint8_t* AllocatePixels(size_t size, bool zeroed = true);
void FreePixels(uint8_t* memory, size_t size);

// Makes a bitmap of the given format with zeroed pixels; null when the size is unusable.
std::unique_ptr<Bitmap> MakeBitmap(int width, int height, PixelFormat format, bool bottomUp);

inline RECT Intersect(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}
inline bool IsEmpty(const RECT& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

}  // namespace gdi
