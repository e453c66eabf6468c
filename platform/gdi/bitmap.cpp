// Bitmaps: DIB sections, device bitmaps, their pixel memory, and BMP decoding for LoadBitmapA.

#include "platform/gdi/dc_internal.h"
#include "platform/gdi/object_table_internal.h"
#include "platform/gdi/pixels_internal.h"
#include "platform/rc/rc_tables_internal.h"

namespace gdi {

namespace {

// Each bitmap made here comes from MakeBitmap, which checks the size, allocates the pixel memory
// and describes it in a canvas; the finished bitmap is then moved into the object table in
// exchange for a handle. LoadBitmapA takes the longest path: it finds a resource blob, DecodeBmp
// turns it into top-down 0x00RRGGBB pixels, and CreateBitmapFromPixels writes those into a device
// bitmap. CreateDIBSection instead gives the program a pointer to the pixel memory itself, which
// the bitmap goes on owning.
constexpr int MAX_SIDE = 32767;
constexpr uint64_t MAX_BYTES = uint64_t(1) << 30;

}  // namespace

Bitmap::~Bitmap()
{
    FreePixels(memory, memorySize);
}

std::unique_ptr<Bitmap> MakeBitmap(int width, int height, PixelFormat format, bool bottomUp)
{
    if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE) {
        return nullptr;
    }
    // DIB rows are padded to four bytes, as a Windows program indexing the memory expects.
    const uint64_t stride = (uint64_t(width) * BytesPerPixel(format) + 3) & ~uint64_t(3);
    // Both sides at their limit pass the check above, yet 32767 x 32767 at four bytes a pixel is
    // 4,294,705,156 bytes, too much for an int. The product is therefore taken in 64 bits and held
    // against MAX_BYTES.
    const uint64_t bytes = stride * uint64_t(height);
    if (bytes > MAX_BYTES) {
        return nullptr;
    }
    auto b = std::make_unique<Bitmap>();
    b->memory = AllocatePixels(static_cast<size_t>(bytes));
    if (b->memory == nullptr) {
        return nullptr;
    }
    b->memorySize = static_cast<size_t>(bytes);
    b->canvas.width = width;
    b->canvas.height = height;
    b->canvas.format = format;
    if (bottomUp) {
        // The canvas counts rows from the top, but here the top row is last in memory, so the
        // pitch is negative. With height 3 and stride 8, row 0 is at memory + 16 and row 2 at
        // memory + 0.
        b->canvas.top = b->memory + (height - 1) * stride;
        b->canvas.pitch = -static_cast<ptrdiff_t>(stride);
    } else {
        b->canvas.top = b->memory;
        b->canvas.pitch = static_cast<ptrdiff_t>(stride);
    }
    // GetDeviceCaps and CreateCompatibleBitmap recognise a monochrome bitmap by the value 1 here,
    // not by its canvas format.
    b->reportedBits = format == PixelFormat::Mono ? 1 : format == PixelFormat::Bgr24 ? 24 : 32;
    return b;
}

namespace {

// Device bitmaps have the depth of the screen, as on Windows.
std::unique_ptr<Bitmap> MakeDeviceBitmap(int width, int height)
{
    return MakeBitmap(width, height, PixelFormat::Bgrx32, false);
}

uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Read32(const uint8_t* p)
{
    // Each byte is widened before the shift, because a top byte of 0x80 or more shifted by 24
    // would not fit in an int.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

HBITMAP CreateBitmapFromPixels(const uint32_t* pixels, int width, int height)
{
    if (pixels == nullptr) {
        return nullptr;
    }
    auto b = MakeDeviceBitmap(width, height);
    if (!b) {
        return nullptr;
    }
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            WriteXrgb(b->canvas, x, y, pixels[size_t(y) * width + x]);
        }
    }
    return static_cast<HBITMAP>(Objects().Add(std::move(b)));
}

// The outputs are written only after the last check, so a false return leaves them as they were.
bool DecodeBmp(const uint8_t* data, size_t size, std::vector<uint32_t>* pixels, int* width, int* height)
{
    constexpr size_t FILE_HEADER = 14;
    if (data == nullptr || pixels == nullptr || width == nullptr || height == nullptr) {
        return false;
    }
    // At least 54 bytes are present from here on, so the fixed header fields can be read and size
    // - FILE_HEADER cannot wrap.
    if (size < FILE_HEADER + 40 || data[0] != 'B' || data[1] != 'M') {
        return false;
    }
    const uint32_t offBits = Read32(data + 10);
    const uint8_t* info = data + FILE_HEADER;
    const uint32_t headerSize = Read32(info);
    if (headerSize < 40 || headerSize > size - FILE_HEADER) {
        return false;
    }
    const int32_t w = static_cast<int32_t>(Read32(info + 4));
    const int32_t h = static_cast<int32_t>(Read32(info + 8));
    const uint16_t planes = Read16(info + 12);
    const uint16_t bits = Read16(info + 14);
    const uint32_t compression = Read32(info + 16);
    uint32_t colorsUsed = Read32(info + 32);
    if (planes != 1 || compression != BI_RGB) {
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        return false;
    }
    // The range is checked before the height is negated, since the lowest 32-bit value has no
    // positive counterpart.
    if (w < 1 || w > MAX_SIDE || h == 0 || h < -MAX_SIDE || h > MAX_SIDE) {
        return false;
    }
    const int rows = h < 0 ? -h : h;

    uint32_t palette[256] = {};
    uint32_t paletteSize = 0;
    if (bits <= 8) {
        const uint32_t maxColors = 1u << bits;
        // A count of 0 means the full palette, 16 colours at 4 bits. A larger count than the depth
        // allows is refused, which also keeps the writes within palette[256].
        paletteSize = colorsUsed == 0 ? maxColors : colorsUsed;
        if (paletteSize > maxColors) {
            return false;
        }
        // The colour table must end before the pixels begin: with a 40-byte header and 16 colours
        // it ends at 14 + 40 + 64 = 118.
        const uint64_t tableEnd = FILE_HEADER + uint64_t(headerSize) + uint64_t(paletteSize) * 4;
        if (tableEnd > size || tableEnd > offBits) {
            return false;
        }
        const uint8_t* table = info + headerSize;
        for (uint32_t i = 0; i < paletteSize; i++) {
            palette[i] = table[4 * i] | (table[4 * i + 1] << 8) | (table[4 * i + 2] << 16);
        }
    }
    // File rows are padded to 32 bits: 33 pixels at 1 bit give (33 + 31) / 32 = 2 units, or 8
    // bytes.
    const uint64_t stride = ((uint64_t(w) * bits + 31) / 32) * 4;
    // This one check covers every row read below, and it comes before the allocation, so large
    // dimensions with too little data behind them cost no memory.
    if (offBits < FILE_HEADER + headerSize || uint64_t(offBits) + stride * uint64_t(rows) > size) {
        return false;
    }

    std::vector<uint32_t> out(size_t(w) * size_t(rows));
    for (int y = 0; y < rows; y++) {
        // Positive heights store the bottom row first.
        const int fileRow = h > 0 ? rows - 1 - y : y;
        const uint8_t* src = data + offBits + stride * uint64_t(fileRow);
        uint32_t* dst = out.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; x++) {
            uint32_t index = 0;
            switch (bits) {
            case 1:
                // The leftmost pixel is in the highest bit: x = 10 reads byte 1, shifted right by
                // 5.
                index = (src[x >> 3] >> (7 - (x & 7))) & 1;
                break;
            case 4:
                // Even pixels are in the high half of the byte, odd ones in the low half.
                index = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
                break;
            case 8:
                index = src[x];
                break;
            case 24:
                dst[x] = src[3 * x] | (src[3 * x + 1] << 8) | (src[3 * x + 2] << 16);
                // Direct colours skip the palette lookup after the switch.
                continue;
            case 32:
                dst[x] = Read32(src + 4 * x) & 0xFFFFFF;
                continue;
            }
            // A palette may be shorter than the depth allows. With 10 colours at 8 bits, a pixel
            // of 10 rejects the whole image.
            if (index >= paletteSize) {
                return false;
            }
            dst[x] = palette[index];
        }
    }
    pixels->swap(out);
    *width = w;
    *height = rows;
    return true;
}

}  // namespace gdi

using namespace gdi;

HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset)
{
    (void)offset;
    // Cleared first, so that every failure below leaves the caller with a null pointer.
    if (bits != nullptr) {
        *bits = nullptr;
    }
    if (dc != nullptr && GetDc(dc) == nullptr) {
        return nullptr;
    }
    if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr) {
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Longer headers are accepted, as only the BITMAPINFOHEADER fields are read.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB) {
        return nullptr;
    }
    if (h.biBitCount != 24 && h.biBitCount != 32) {
        return nullptr;
    }
    // The lower limit on the height makes the negation below safe from overflow; MakeBitmap checks
    // the upper limits.
    if (h.biWidth < 1 || h.biHeight == 0 || h.biHeight < -MAX_SIDE) {
        return nullptr;
    }
    const bool bottomUp = h.biHeight > 0;
    auto b = MakeBitmap(h.biWidth, bottomUp ? h.biHeight : -h.biHeight,
                        h.biBitCount == 24 ? PixelFormat::Bgr24 : PixelFormat::Bgrx32, bottomUp);
    if (!b) {
        return nullptr;
    }
    b->dib = true;
    // Taken before the move, which leaves b empty. The pointer is good only as long as the bitmap,
    // whose destructor frees the memory.
    void* memory = b->memory;
    HBITMAP handle = static_cast<HBITMAP>(Objects().Add(std::move(b)));
    if (handle != nullptr && bits != nullptr) {
        *bits = memory;
    }
    return handle;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC dcHandle, int width, int height)
{
    Dc* dc = nullptr;
    if (dcHandle != nullptr && (dc = GetDc(dcHandle)) == nullptr) {
        return nullptr;
    }
    if (width < 0 || height < 0) {
        return nullptr;
    }
    // A memory DC that still holds its first bitmap is monochrome, and so is what it makes;
    // a bitmap of no size is the 1 x 1 monochrome one.
    const bool mono =
        width == 0 || height == 0 ||
        (dc != nullptr && !dc->surfaceDc && dc->bitmap != nullptr && dc->bitmap->reportedBits == 1);
    std::unique_ptr<Bitmap> b;
    if (mono) {
        b = MakeBitmap(width == 0 || height == 0 ? 1 : width, width == 0 || height == 0 ? 1 : height,
                       PixelFormat::Mono, false);
    } else {
        b = MakeDeviceBitmap(width, height);
    }
    if (!b) {
        return nullptr;
    }
    return static_cast<HBITMAP>(Objects().Add(std::move(b)));
}

// Every call draws before it returns, so there is never anything waiting to be drawn.
BOOL WINAPI GdiFlush()
{
    return TRUE;
}

HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name)
{
    // Only integer resource ids are accepted, so the cast to 16 bits below loses nothing.
    if (instance == nullptr || name == nullptr || !IS_INTRESOURCE(name)) {
        return nullptr;
    }
    const rc::Blob* blob =
        rc::FindBlob(rc::BlobType::Bitmap, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name)));
    if (blob == nullptr) {
        return nullptr;
    }
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!DecodeBmp(blob->data, blob->size, &pixels, &width, &height)) {
        return nullptr;
    }
    // The pixels are copied into the new bitmap, so the vector can go when this returns.
    return CreateBitmapFromPixels(pixels.data(), width, height);
}
