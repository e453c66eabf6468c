// BMP decoding for LoadBitmapA and the device bitmaps made from it.
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "tests/platform/gdi/gdi_fixture.h"

namespace {

// Builds small paletted BMP files in memory and checks what gdi::DecodeBmp makes of them. MakeBmp
// lays out headers, colour table and padded rows, using the two byte writers for the header
// fields. One picture, PICTURE, feeds the tests: decoded in both row orders it must equal DECODED,
// and with one field or length spoilt it must be refused. The decoded pixels then go through a
// device bitmap and BitBlt into a DIB. The last test covers LoadBitmapA calls that must return
// null.
void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}
// Writes the low byte first, as BMP fields are stored; the vector must already reach at + 4. A
// negative height arrives in two's complement, so -2 becomes FE FF FF FF.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; i++) {
        v[at + i] = uint8_t(x >> (8 * i));
    }
}

// A BMP file with a colour table; `rows` holds one palette index per pixel, top row first.
std::vector<uint8_t> MakeBmp(int bits, int width, const std::vector<std::vector<int>>& rows,
                             const std::vector<uint32_t>& palette, bool topDown = false)
{
    const int height = static_cast<int>(rows.size());
    // Rows are padded to whole 4-byte units: 3 pixels take 12 bits at depth 4 and 24 at depth 8,
    // and both give a stride of 4.
    const int stride = ((width * bits + 31) / 32) * 4;
    const size_t offBits = 14 + 40 + palette.size() * 4;
    std::vector<uint8_t> file(offBits + size_t(stride) * height, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, uint32_t(file.size()));
    Put32(file, 10, uint32_t(offBits));
    Put32(file, 14, 40);
    Put32(file, 18, uint32_t(width));
    Put32(file, 22, uint32_t(topDown ? -height : height));
    Put16(file, 26, 1);
    Put16(file, 28, uint32_t(bits));
    // The colour count is stored explicitly, so a 4-bit file can carry 5 entries instead of the
    // full 16.
    Put32(file, 46, uint32_t(palette.size()));
    for (size_t i = 0; i < palette.size(); i++) {
        Put32(file, 54 + 4 * i, palette[i]);  // 0x00RRGGBB = B, G, R, 0
    }
    for (int y = 0; y < height; y++) {
        // Bottom-up files store the last row first: with height 2, picture row 0 goes to file row
        // 1.
        const int fileRow = topDown ? y : height - 1 - y;
        uint8_t* row = file.data() + offBits + size_t(stride) * fileRow;
        for (int x = 0; x < width; x++) {
            const int index = rows[y][x];
            if (bits == 8) {
                row[x] = uint8_t(index);
            }
            if (bits == 4) {
                // The even pixel takes the high nibble, so indices 1, 2, 3 become the bytes 12 30
                // in hex. The OR depends on the buffer having been zeroed.
                row[x / 2] |= uint8_t(x % 2 == 0 ? index << 4 : index);
            }
        }
    }
    return file;
}

const std::vector<uint32_t> PALETTE = {0x000000, 0xC0C0C0, 0x646400, 0xFFFFFF, 0x0000FF};
const std::vector<std::vector<int>> PICTURE = {{1, 2, 3}, {4, 0, 1}};
// PICTURE looked up in PALETTE, top row first, as 0x00RRGGBB. 0x646400 and 0x0000FF differ in red
// and blue, so swapped channels would show.
const std::vector<uint32_t> DECODED = {0xC0C0C0, 0x646400, 0xFFFFFF, 0x0000FF, 0x000000, 0xC0C0C0};

TEST(DecodeBmp, PalettedPicturesInBothRowOrders)
{
    for (int bits : {4, 8}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + (topDown ? " bits, top-down" : " bits, bottom-up"));
            const std::vector<uint8_t> file = MakeBmp(bits, 3, PICTURE, PALETTE, topDown);
            std::vector<uint32_t> pixels;
            int w = 0, h = 0;
            ASSERT_TRUE(gdi::DecodeBmp(file.data(), file.size(), &pixels, &w, &h));
            EXPECT_EQ(w, 3);
            EXPECT_EQ(h, 2);
            EXPECT_EQ(pixels, DECODED);
        }
    }
}

TEST(DecodeBmp, RefusesMalformedFiles)
{
    // This file has 82 bytes: headers up to 54, five colours in 54 to 73, and two 4-byte rows in
    // 74 to 81.
    const std::vector<uint8_t> good = MakeBmp(8, 3, PICTURE, PALETTE);
    struct Case {
        const char* name;
        void (*spoil)(std::vector<uint8_t>&);
    } cases[] = {
        {"truncated pixels",
         [](std::vector<uint8_t>& f) {
             // The byte lost is only the padding of the last stored row; the file must still be
             // refused.
             f.resize(f.size() - 1);
         }},
        {"truncated header",
         [](std::vector<uint8_t>& f) {
             f.resize(30);
         }},
        {"wrong magic",
         [](std::vector<uint8_t>& f) {
             f[0] = 'X';
         }},
        {"pixel offset past the end",
         [](std::vector<uint8_t>& f) {
             Put32(f, 10, 0xFFFFFFF0u);
         }},
        {"pixel offset inside the table",
         [](std::vector<uint8_t>& f) {
             // Offset 60 leaves room for both rows before the file ends, so only the overlap with
             // the colour table is wrong.
             Put32(f, 10, 60);
         }},
        {"index beyond the colour table",
         [](std::vector<uint8_t>& f) {
             // Byte 74 is the first stored pixel, and the table has only 5 colours.
             f[f.size() - 8] = 200;
         }},
        {"colour table larger than the depth allows",
         [](std::vector<uint8_t>& f) {
             Put32(f, 46, 257);
         }},
        {"compressed",
         [](std::vector<uint8_t>& f) {
             Put32(f, 30, BI_RLE8);
         }},
        {"16 bits",
         [](std::vector<uint8_t>& f) {
             Put16(f, 28, 16);
         }},
        {"zero width",
         [](std::vector<uint8_t>& f) {
             Put32(f, 18, 0);
         }},
        {"huge height",
         [](std::vector<uint8_t>& f) {
             // At 4 bytes a row this height needs more bytes than 32 bits can count.
             Put32(f, 22, 0x7FFFFFFF);
         }},
        {"header size past the end",
         [](std::vector<uint8_t>& f) {
             // Adding the 14 bytes of the file header to this size would overflow a signed 32-bit
             // int.
             Put32(f, 14, 0x7FFFFFFF);
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = good;
        c.spoil(file);
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_FALSE(gdi::DecodeBmp(file.data(), file.size(), &pixels, &w, &h)) << c.name;
    }
}

TEST(DeviceBitmap, DecodedPictureBlitsIntoA24BitDibUnchanged)
{
    const std::vector<uint8_t> file = MakeBmp(4, 3, PICTURE, PALETTE);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(gdi::DecodeBmp(file.data(), file.size(), &pixels, &w, &h));
    HBITMAP bitmap = gdi::CreateBitmapFromPixels(pixels.data(), w, h);
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm{};
    GetObjectA(bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmBits, nullptr);  // device bitmaps keep their memory to themselves

    gditest::DibDc d(3, 2);
    HDC chip = CreateCompatibleDC(d.dc);
    SelectObject(chip, bitmap);
    BitBlt(d.dc, 0, 0, 3, 2, chip, 0, 0, SRCCOPY);
    // The DC goes first because GDI does not delete a bitmap that is still selected into one; the
    // DeleteObject check below depends on it.
    DeleteDC(chip);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 3; x++) {
            const uint32_t p = DECODED[y * 3 + x];
            // Pixels hold red in bits 16 to 23 while a COLORREF holds it in the low byte, so the
            // channels are taken apart and rebuilt.
            EXPECT_EQ(GetPixel(d.dc, x, y), RGB(p >> 16, (p >> 8) & 0xFF, p & 0xFF)) << x << "," << y;
        }
    }
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(BitmapResources, RefusesMissingResourcesAndInstances)
{
    HINSTANCE instance = (HINSTANCE)(uintptr_t)0x400000;
    EXPECT_EQ(LoadBitmapA(instance, MAKEINTRESOURCEA(60000)), nullptr);
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(107)), nullptr);
    EXPECT_EQ(LoadBitmapA(instance, "NAMED"), nullptr);
}

}  // namespace
