// Image lists: equal-sized pictures kept side by side in one device bitmap of the list's own,
// drawn by index.
#include <commctrl.h>

#include <memory>

#include "platform/handles/handle_table_internal.h"

namespace {

// Limits that keep every strip's size in pixels well inside an int.
constexpr int MAX_SIDE = 4096;
constexpr int MAX_IMAGES = 65536;
// For example, 4096 x 4096 pictures stop at 4, while 16 x 16 ones reach MAX_IMAGES first.
constexpr long long MAX_STRIP_PIXELS = 1LL << 26;

// Picture i covers the columns from i * cx up to (i + 1) * cx of the strip. Only the first count
// of the capacity places hold pictures.
struct ImageList {
    int cx = 0;
    int cy = 0;
    int count = 0;
    int capacity = 0;
    HDC dc = nullptr;  // holds the strip for the list's whole life
    HBITMAP strip = nullptr;
    HGDIOBJ firstBitmap = nullptr;

    ImageList() = default;
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;
    ~ImageList()
    {
        // The strip must leave the device context before it is deleted, as GDI does not delete a
        // bitmap that is still selected.
        if (dc != nullptr) {
            SelectObject(dc, firstBitmap);
            DeleteDC(dc);
        }
        if (strip != nullptr) {
            DeleteObject(strip);
        }
    }

    // Makes room for `needed` images, keeping the pictures already held.
    bool Reserve(int needed)
    {
        if (needed <= capacity) {
            return true;
        }
        // The product is taken in 64 bits, since 65536 pictures of 4096 x 4096 would overflow an
        // int.
        auto fits = [this](int images) {
            return static_cast<long long>(images) * cx * cy <= MAX_STRIP_PIXELS;
        };
        if (needed > MAX_IMAGES || !fits(needed)) {
            return false;
        }
        // Doubling keeps repeated adds from copying the strip each time: from a capacity of 1, a
        // need for 6 goes to 4 and then 8.
        int grown = capacity < 4 ? 4 : capacity * 2;
        while (grown < needed) {
            grown *= 2;
        }
        // Near the limits the spare room is given up. With 4096 x 3000 pictures, a need for 5
        // doubles to 8, which is too many pixels, so exactly 5 places are made.
        if (grown > MAX_IMAGES || !fits(grown)) {
            grown = needed;
        }
        HBITMAP bigger = CreateCompatibleBitmap(nullptr, grown * cx, cy);
        if (bigger == nullptr) {
            return false;
        }
        HDC copy = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(copy, bigger);
        if (old == nullptr) {
            DeleteDC(copy);
            DeleteObject(bigger);
            return false;
        }
        if (count > 0) {
            BitBlt(copy, 0, 0, count * cx, cy, dc, 0, 0, SRCCOPY);
        }
        // A bitmap can be selected into one device context at a time, so the new strip leaves the
        // temporary one before the list's own takes it. That selection also frees the old strip
        // for deletion.
        SelectObject(copy, old);
        DeleteDC(copy);
        SelectObject(dc, bigger);
        DeleteObject(strip);
        strip = bigger;
        capacity = grown;
        return true;
    }
};

using ImageListTable = handles::OwningTable<ImageList, handles::Tag::ImageList>;

ImageListTable& Lists()
{
    static ImageListTable table;
    return table;
}

}  // namespace

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int initial, int)
{
    // Masks are not kept: every picture is drawn opaque, and a list that asks for a mask is
    // refused rather than drawn wrongly.
    if (cx <= 0 || cy <= 0 || cx > MAX_SIDE || cy > MAX_SIDE || (flags & ILC_MASK)) {
        return nullptr;
    }
    // Held by a unique_ptr so that each early return below releases whatever was already created.
    auto list = std::make_unique<ImageList>();
    list->cx = cx;
    list->cy = cy;
    list->dc = CreateCompatibleDC(nullptr);
    list->strip = CreateCompatibleBitmap(nullptr, cx, cy);
    if (list->dc == nullptr || list->strip == nullptr) {
        return nullptr;
    }
    list->firstBitmap = SelectObject(list->dc, list->strip);
    list->capacity = 1;
    // The initial count only reserves room, capped at MAX_IMAGES; the new list still holds no
    // pictures.
    if (initial > 1 && !list->Reserve(initial < MAX_IMAGES ? initial : MAX_IMAGES)) {
        return nullptr;
    }
    return reinterpret_cast<HIMAGELIST>(Lists().Add(std::move(list)));
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST handle)
{
    return Lists().Remove(handle) != nullptr ? TRUE : FALSE;
}

// Cuts a bitmap into pictures from left to right and returns the index of the first, or -1 with
// the count unchanged.
int WINAPI ImageList_Add(HIMAGELIST handle, HBITMAP image, HBITMAP)
{
    ImageList* list = Lists().Get(handle);
    BITMAP info = {};
    if (list == nullptr || GetObjectA(image, sizeof(info), &info) != sizeof(info)) {
        return -1;
    }
    // Columns left over are ignored: a bitmap 100 wide gives 6 pictures of 16. One narrower than a
    // single picture is refused.
    int added = info.bmWidth / list->cx;
    if (added <= 0 || !list->Reserve(list->count + added)) {
        return -1;
    }
    // The list keeps a copy: the caller may delete or change its bitmap afterwards.
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(source, image);
    // Selecting fails, for one, while the caller still has the bitmap selected into another device
    // context.
    if (old == nullptr) {
        DeleteDC(source);
        return -1;
    }
    // A taller bitmap loses its lower rows. A shorter one is copied over black, so that the rows
    // it lacks have a defined colour.
    int rows = info.bmHeight < list->cy ? info.bmHeight : list->cy;
    int first = list->count;
    if (rows < list->cy) {
        PatBlt(list->dc, first * list->cx, 0, added * list->cx, list->cy, BLACKNESS);
    }
    BitBlt(list->dc, first * list->cx, 0, added * list->cx, rows, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    list->count += added;
    return first;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST handle, int index, HDC dc, int x, int y, UINT)
{
    ImageList* list = Lists().Get(handle);
    // Checked against count, not capacity, so that reserved but unfilled places are never drawn.
    if (list == nullptr || index < 0 || index >= list->count) {
        return FALSE;
    }
    return BitBlt(dc, x, y, list->cx, list->cy, list->dc, index * list->cx, 0, SRCCOPY);
}

int WINAPI ImageList_GetImageCount(HIMAGELIST handle)
{
    ImageList* list = Lists().Get(handle);
    // An unknown handle gives 0, the same as an empty list.
    return list != nullptr ? list->count : 0;
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy)
{
    ImageList* list = Lists().Get(handle);
    // On failure the outputs stay untouched, so the toolbar's ImageSize keeps its default of 16 x
    // 16.
    if (list == nullptr || cx == nullptr || cy == nullptr) {
        return FALSE;
    }
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}
