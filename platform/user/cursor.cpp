// Cursors and icons: the system cursors, CUR and ICO files from the program's resources,
// SetCursor, and the images handed to the backend.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "backend.h"
#include "cursor_internal.h"
#include "platform/handles/handle_table_internal.h"
#include "platform/rc/rc_tables_internal.h"

namespace user {

namespace {

using CursorTable = handles::OwningTable<CursorImage, handles::Tag::Cursor>;

// Owns every cursor and icon image behind the handles given out here. LoadCursorA and LoadIconA
// look in loaded before they add to table, so repeated loads of one name return one handle instead
// of filling the table.
struct CursorState {
    CursorTable table;
    HCURSOR current = nullptr;
    // The key is a 16-bit id with a tag above it: 1 system cursor, 2 resource cursor, 3 resource
    // icon, 4 system icon. The tag keeps equal ids of different kinds apart.
    std::vector<std::pair<uintptr_t, HCURSOR>> loaded;  // (system name or resource key, handle)
};

CursorState& C()
{
    static CursorState state;
    return state;
}

// Put together byte by byte, low byte first, so p needs no alignment and the host's byte order
// does not matter.
uint32_t Read16(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}
// The top byte is widened to unsigned before the shift; as a promoted int, a value of 0x80 or more
// would run into the sign bit.
uint32_t Read32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Decodes one DIB image of an icon file: a BITMAPINFOHEADER whose height counts the colour
// rows and the mask rows, 24 or 32 bits per pixel, then the 1-bit AND mask.
bool DecodeImage(const uint8_t* data, size_t size, CursorImage* out)
{
    // The size test comes first, because the header's own length can only be read once 40 bytes
    // are known to exist. A longer header is accepted, and the pixels then start after its stated
    // length.
    if (size < 40 || Read32(data) < 40 || Read32(data) > size) {
        return false;
    }
    int32_t width = static_cast<int32_t>(Read32(data + 4));
    int32_t doubled = static_cast<int32_t>(Read32(data + 8));
    uint32_t bits = Read16(data + 14);
    uint32_t compression = Read32(data + 16);
    // Only uncompressed bottom-up images pass: a negative (top-down) height is refused, and so is
    // an odd one, which could not be split into equal colour and mask halves. The limits of 256 by
    // 512 also keep the size arithmetic below small.
    if (width <= 0 || width > 256 || doubled <= 0 || doubled > 512 || (doubled & 1) || compression != 0 ||
        (bits != 24 && bits != 32)) {
        return false;
    }
    int height = doubled / 2;
    size_t header = Read32(data);
    // Rows are padded to 4 bytes. At 24 bits a width of 17 needs 408 bits, which gives 13 words or
    // 52 bytes; its mask row takes 4 bytes.
    size_t colorStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    size_t colorBytes = colorStride * height;
    if (header + colorBytes > size) {
        return false;
    }
    // A missing or cut-off mask does not fail the image; it only means that the mask cannot supply
    // transparency.
    bool haveMask = header + colorBytes + maskStride * height <= size;
    const uint8_t* color = data + header;
    const uint8_t* mask = color + colorBytes;
    // The first write to out comes after the last failing test, so a false return leaves the
    // caller's image as it was.
    out->argb.assign(static_cast<size_t>(width) * height, 0);
    out->width = width;
    out->height = height;
    bool anyAlpha = false;
    for (int row = 0; row < height; row++) {
        // The file stores the bottom row first, while argb is top-down: row 0 reads the last
        // stored row.
        const uint8_t* src = color + colorStride * (height - 1 - row);
        for (int x = 0; x < width; x++) {
            const uint8_t* px = src + x * (bits / 8);
            uint32_t a = bits == 32 ? px[3] : 0xFF;
            // Stays false for 24-bit images, whose alpha was filled in and not read, so they go on
            // to the mask step as well.
            anyAlpha = anyAlpha || (bits == 32 && a != 0);
            out->argb[static_cast<size_t>(row) * width + x] =
                (a << 24) | (px[2] << 16) | (px[1] << 8) | px[0];
        }
    }
    // A 32-bit image without any alpha, and every 24-bit image, takes its transparency
    // from the AND mask.
    if (!anyAlpha && haveMask) {
        for (int row = 0; row < height; row++) {
            const uint8_t* m = mask + maskStride * (height - 1 - row);
            for (int x = 0; x < width; x++) {
                // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 and
                // shifts it right by 5. A set bit means transparent.
                bool transparent = (m[x / 8] >> (7 - x % 8)) & 1;
                uint32_t& p = out->argb[static_cast<size_t>(row) * width + x];
                p = (p & 0x00FFFFFF) | (transparent ? 0 : 0xFF000000u);
            }
        }
    } else if (!anyAlpha) {
        // With neither alpha nor mask the image becomes opaque; a 32-bit one would otherwise be
        // entirely invisible.
        for (uint32_t& p : out->argb) {
            p |= 0xFF000000u;
        }
    }
    return true;
}

// Moves the image into the table and remembers its handle under key. A failed add is not
// remembered, so the next load tries again.
HCURSOR AddShared(CursorImage image, uintptr_t key)
{
    image.shared = true;
    HCURSOR h = reinterpret_cast<HCURSOR>(C().table.Add(std::make_unique<CursorImage>(std::move(image))));
    if (h != nullptr) {
        C().loaded.emplace_back(key, h);
    }
    return h;
}

HCURSOR FindLoaded(uintptr_t key)
{
    for (auto& [k, h] : C().loaded) {
        if (k == key) {
            return h;
        }
    }
    return nullptr;
}

// Resources are found by number only; a string name gives null. Failures are not remembered, while
// a success is kept under its key and returned by later calls without decoding again.
HCURSOR LoadFromResources(rc::BlobType type, LPCSTR name, int want)
{
    if (!IS_INTRESOURCE(name)) {
        return nullptr;
    }
    uint16_t id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
    // Cursor 5 becomes 0x20005 and icon 5 becomes 0x30005.
    uintptr_t key = (static_cast<uintptr_t>(type == rc::BlobType::Cursor ? 2 : 3) << 16) | id;
    if (HCURSOR h = FindLoaded(key)) {
        return h;
    }
    const rc::Blob* blob = rc::FindBlob(type, id);
    CursorImage image;
    if (blob == nullptr || !DecodeIconFile(blob->data, blob->size, want, &image)) {
        return nullptr;
    }
    // An icon used as a cursor points with its middle: a 32 by 32 image gets the hotspot 16, 16.
    if (type == rc::BlobType::Icon) {
        image.hotX = image.width / 2;
        image.hotY = image.height / 2;
    }
    return AddShared(std::move(image), key);
}

}  // namespace

// Reads the 6-byte file header and its directory of 16-byte entries, decodes each usable image and
// keeps the best. An entry that is out of range or in an unsupported format is skipped, so the
// call fails only when the header or directory is bad or no entry can be decoded.
bool DecodeIconFile(const uint8_t* data, size_t size, int want, CursorImage* out)
{
    if (data == nullptr || size < 6 || Read16(data) != 0) {
        return false;
    }
    uint32_t type = Read16(data + 2);
    uint32_t count = Read16(data + 4);
    if ((type != 1 && type != 2) || count == 0 || 6 + 16 * static_cast<size_t>(count) > size) {
        return false;
    }
    bool found = false;
    int bestScore = 0;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* e = data + 6 + 16 * i;
        uint32_t bytes = Read32(e + 8), offset = Read32(e + 12);
        // Written as a subtraction because offset + bytes could wrap around in 32 bits and pass
        // the test.
        if (offset > size || bytes > size - offset) {
            continue;
        }
        CursorImage image;
        if (!DecodeImage(data + offset, bytes, &image)) {
            continue;
        }
        // In a cursor file these two entry fields hold the hotspot. It is held inside the image:
        // 40 in a 32-pixel-wide image becomes 31.
        if (type == 2) {
            image.hotX = std::min(static_cast<int>(Read16(e + 4)), image.width - 1);
            image.hotY = std::min(static_cast<int>(Read16(e + 6)), image.height - 1);
        }
        // The depth comes from the image's own header, since in a cursor file the entry's field is
        // taken by the hotspot. DecodeImage has already made sure that at least 40 bytes are
        // there.
        int bits = static_cast<int>(Read16(data + offset + 14));
        // The size nearest to the one wanted wins; at equal sizes, more bits.
        int score = -std::abs(image.width - want) * 64 + bits;
        // For want = 32, a 32-wide image scores 24 or 32 by its depth, and a 48-wide 32-bit one
        // scores -16 * 64 + 32 = -992. One pixel of width outweighs any difference in depth.
        // Scores may be negative, so found, not bestScore, marks the first candidate; a tie keeps
        // the earlier entry.
        if (!found || score > bestScore) {
            *out = std::move(image);
            bestScore = score;
            found = true;
        }
    }
    return found;
}

// The table keeps ownership of the image; callers only read through the pointer. Icon handles are
// looked up the same way, as HICON and HCURSOR are one type.
const CursorImage* LookupCursor(HCURSOR cursor)
{
    return C().table.Get(cursor);
}

}  // namespace user

using namespace user;

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    if (instance == nullptr) {
        // System cursors are named by small integers. The backend shows its own arrow for an
        // empty image; the other shapes fall back to it until the look draws them.
        if (!IS_INTRESOURCE(name)) {
            return nullptr;
        }
        uintptr_t id = reinterpret_cast<uintptr_t>(name);
        // The range runs from IDC_ARROW (32512) to IDC_HELP (32651).
        if (id < 32512 || id > 32651) {
            return nullptr;
        }
        uintptr_t key = (1u << 16) | id;
        if (HCURSOR h = FindLoaded(key)) {
            return h;
        }
        return AddShared(CursorImage{}, key);
    }
    return LoadFromResources(rc::BlobType::Cursor, name, GetSystemMetrics(SM_CXCURSOR));
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name)
{
    if (instance == nullptr) {
        if (!IS_INTRESOURCE(name)) {
            return nullptr;
        }
        uintptr_t id = reinterpret_cast<uintptr_t>(name);
        if (id < 32512 || id > 32517) {
            return nullptr;
        }
        // IDI_APPLICATION has the same number as IDC_ARROW, 32512, so the icon is kept as 0x47F00
        // and the cursor as 0x17F00.
        uintptr_t key = (4u << 16) | id;
        if (HICON h = FindLoaded(key)) {
            return h;
        }
        return AddShared(CursorImage{}, key);
    }
    return LoadFromResources(rc::BlobType::Icon, name, GetSystemMetrics(SM_CXICON));
}

HCURSOR WINAPI SetCursor(HCURSOR cursor)
{
    HCURSOR old = C().current;
    const CursorImage* image = cursor != nullptr ? LookupCursor(cursor) : nullptr;
    // A handle with no image behind it changes nothing; the caller still gets the current cursor
    // back.
    if (cursor != nullptr && image == nullptr) {
        return old;
    }
    // WM_SETCURSOR arrives with mouse movement and mostly names the cursor already shown, so the
    // backend is not called again for it.
    if (cursor == old) {
        return old;
    }
    C().current = cursor;
    if (backend::Backend* b = backend::Current()) {
        if (image != nullptr && !image->argb.empty()) {
            b->SetCursor(image->argb.data(), image->width, image->height, image->hotX, image->hotY);
        } else {
            b->SetCursor(nullptr, 0, 0, 0, 0);
        }
    }
    return old;
}

HCURSOR WINAPI GetCursor(void)
{
    return C().current;
}

// Only tells whether the handle is known. The image stays in the table, since loaded still gives
// the same handle to later loads.
BOOL WINAPI DestroyCursor(HCURSOR cursor)
{
    const CursorImage* image = LookupCursor(cursor);
    if (image == nullptr) {
        return FALSE;
    }
    // Shared images (system and resource cursors) are not destroyed, as on Windows.
    return TRUE;
}

BOOL WINAPI DestroyIcon(HICON icon)
{
    return DestroyCursor(icon);
}
