// The program's resource script as the build compiled it: menus, accelerators, the map size
// dialog and the pictures, looked up the way the layer's loaders look them up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/rc/rc_tables_internal.h"
#include "resources/resource.h"

namespace {

struct ExpectedItem {
    int depth;
    int id;  // 0 for popups, -1 for separators
    const char* text;
};

void ExpectMenu(uint16_t menuId, const std::vector<ExpectedItem>& expected)
{
    const rc::Menu* menu = rc::FindMenu(menuId);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->count, expected.size());
    for (size_t k = 0; k < expected.size(); k++) {
        const rc::MenuItem& item = menu->items[k];
        const ExpectedItem& e = expected[k];
        SCOPED_TRACE("menu " + std::to_string(menuId) + " item " + std::to_string(k));
        EXPECT_EQ(item.depth, e.depth);
        EXPECT_EQ(item.popup, e.id == 0);
        EXPECT_EQ(item.separator, e.id == -1);
        EXPECT_EQ(item.id, e.id > 0 ? e.id : 0);
        EXPECT_STREQ(item.text, e.id == -1 ? "" : e.text);
        EXPECT_EQ(item.flags, 0u);  // no item starts checked or grayed
    }
}

constexpr int SEP = -1;

TEST(ProgramResources, MainMenuHasEveryItemInOrder)
{
    ExpectMenu(IDR_MAIN_MENU, {
                                  {0, 0, "ファイル(&F)"},
                                  {1, IDM_NEW, "新規作成(&N)\tCtrl+N"},
                                  {1, IDM_OPEN, "開く(&O)...\tCtrl+O"},
                                  {1, IDM_SAVE, "上書き保存(&S)\tCtrl+S"},
                                  {1, IDM_SAVE_AS, "名前を付けて保存(&A)..."},
                                  {1, SEP, ""},
                                  {1, IDM_EXIT, "終了(&X)"},
                                  {0, 0, "編集(&E)"},
                                  {1, IDM_UNDO, "元に戻す(&U)\tCtrl+Z"},
                                  {1, IDM_REDO, "やり直し (&R)\tCtrl+Y"},
                                  {1, SEP, ""},
                                  {1, IDM_MODE_SELECT, "選択モード(&S)\tSpace"},
                                  {1, IDM_MODE_DRAW, "線描モード(&I)\tSpace"},
                                  {1, IDM_MODE_FILL, "塗潰しモード(&B)\tSpace"},
                                  {1, SEP, ""},
                                  {1, IDM_CUT, "切り取り(&T)\tCtrl+X"},
                                  {1, IDM_COPY, "コピー(&C)\tCtrl+C"},
                                  {1, IDM_PASTE, "貼り付け(&P)\tCtrl+V"},
                                  {1, SEP, ""},
                                  {1, IDM_SELECT_ALL, "総て選択(&L)\tCtrl+A"},
                                  {1, SEP, ""},
                                  {1, IDM_CLEAR, "クリア(&E)"},
                                  {1, SEP, ""},
                                  {1, IDM_MAP_SIZE, "マップサイズ変更(&Z)..."},
                                  {0, 0, "表示(&V)"},
                                  {1, IDM_GRID, "グリッド表示(&G)"},
                              });
}

TEST(ProgramResources, ContextMenusHaveEveryItemInOrder)
{
    ExpectMenu(IDR_CONTEXT_MENU, {
                                     {0, 0, "編集1(&E)"},
                                     {1, IDM_CUT, "切り取り(&T)\tCtrl+X"},
                                     {1, IDM_COPY, "ｺﾋﾟｰ(&C)\tCtrl+C"},
                                     {1, IDM_PASTE, "貼り付け(&P)\tCtrl+V"},
                                     {1, SEP, ""},
                                     {1, IDM_SELECT_ALL, "総て選択(&L)\tCtrl+A"},
                                     {1, IDM_DESELECT_CELL, "このｾﾙを選択解除(&A)"},
                                     {1, IDM_CLEAR, "選択ｸﾘｱ(&E)"},
                                     {1, SEP, ""},
                                     {1, IDM_MODE_DRAW, "線描ﾓｰﾄﾞ(&I)\tSpace"},
                                     {1, IDM_MODE_FILL, "塗潰しﾓｰﾄﾞ(&B)\tSpace"},
                                     {1, SEP, ""},
                                     {1, IDM_MAP_SIZE, "ﾏｯﾌﾟｻｲｽﾞ変更(&Z)..."},
                                     {0, 0, "編集2(&D)"},
                                     {1, IDM_UNDO, "元に戻す(&U)\tCtrl+Z"},
                                     {1, IDM_REDO, "やり直し (&R)\tCtrl+Y"},
                                     {1, SEP, ""},
                                     {1, IDM_MODE_SELECT, "選択ﾓｰﾄﾞ(&S)\tSpace"},
                                     {1, IDM_MODE_FILL, "塗潰しﾓｰﾄﾞ(&B)\tSpace"},
                                     {1, SEP, ""},
                                     {1, IDM_FILL_HERE, "塗潰し(&C)"},
                                     {1, IDM_ERASE_CELL, "このｾﾙを消去(&D)"},
                                     {1, IDM_CLEAR, "ｸﾘｱ(&E)"},
                                     {1, SEP, ""},
                                     {1, IDM_MAP_SIZE, "ﾏｯﾌﾟｻｲｽﾞ変更(&Z)..."},
                                     {0, 0, "編集3(&I)"},
                                     {1, IDM_UNDO, "元に戻す(&U)\tCtrl+Z"},
                                     {1, IDM_REDO, "やり直し (&R)\tCtrl+Y"},
                                     {1, SEP, ""},
                                     {1, IDM_MODE_SELECT, "選択ﾓｰﾄﾞ(&S)\tSpace"},
                                     {1, IDM_MODE_DRAW, "線描ﾓｰﾄﾞ(&I)\tSpace"},
                                     {1, SEP, ""},
                                     {1, IDM_FILL_HERE, "塗潰し(&C)"},
                                     {1, IDM_ERASE_CELL, "このｾﾙを消去(&D)"},
                                     {1, IDM_CLEAR, "ｸﾘｱ(&E)"},
                                     {1, SEP, ""},
                                     {1, IDM_MAP_SIZE, "ﾏｯﾌﾟｻｲｽﾞ変更(&Z)..."},
                                 });
}

TEST(ProgramResources, AcceleratorsAreTheNineKeysInOrder)
{
    constexpr uint8_t VIRT_CTRL = 0x01 | 0x08 | 0x02;  // FVIRTKEY | FCONTROL | FNOINVERT
    constexpr uint8_t VIRT = 0x01 | 0x02;              // FVIRTKEY | FNOINVERT
    const rc::Accelerator expected[] = {
        {VIRT_CTRL, 'C', IDM_COPY}, {VIRT_CTRL, 'N', IDM_NEW},   {VIRT_CTRL, 'O', IDM_OPEN},
        {VIRT_CTRL, 'S', IDM_SAVE}, {VIRT_CTRL, 'V', IDM_PASTE}, {VIRT, 0x20, IDM_NEXT_MODE},
        {VIRT_CTRL, 'X', IDM_CUT},  {VIRT_CTRL, 'Y', IDM_REDO},  {VIRT_CTRL, 'Z', IDM_UNDO},
    };
    const rc::AcceleratorTable* table = rc::FindAccelerators(IDR_ACCELERATORS);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count, std::size(expected));
    for (size_t k = 0; k < std::size(expected); k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(table->entries[k].fVirt, expected[k].fVirt);
        EXPECT_EQ(table->entries[k].key, expected[k].key);
        EXPECT_EQ(table->entries[k].cmd, expected[k].cmd);
    }
}

TEST(ProgramResources, MapSizeDialogTemplate)
{
    constexpr uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000,
                       WS_CAPTION = 0x00C00000, WS_SYSMENU = 0x00080000, WS_VSCROLL = 0x00200000,
                       WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000, DS_MODALFRAME = 0x80,
                       DS_SETFONT = 0x40, BS_DEFPUSHBUTTON = 1, BS_GROUPBOX = 7, CBS_DROPDOWNLIST = 3;
    const rc::Dialog* d = rc::FindDialog(IDD_MAP_SIZE);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    EXPECT_EQ(d->exStyle, 0u);
    EXPECT_EQ(d->x, 0);
    EXPECT_EQ(d->y, 0);
    EXPECT_EQ(d->cx, 151);
    EXPECT_EQ(d->cy, 93);
    EXPECT_STREQ(d->caption, "マップサイズの設定");
    EXPECT_STREQ(d->fontName, "ＭＳ Ｐゴシック");
    EXPECT_EQ(d->pointSize, 9);

    const uint32_t base = WS_CHILD | WS_VISIBLE;
    const rc::DialogItem expected[] = {
        {"BUTTON", "OK", 1, base | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 28, 66, 40, 14},
        {"BUTTON", "ｷｬﾝｾﾙ", 2, base | WS_TABSTOP, 0, 80, 66, 40, 14},
        {"STATIC", "横：", -1, base | WS_GROUP, 0, 22, 28, 11, 8},
        {"COMBOBOX", "", IDC_MAP_WIDTH, base | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 33, 24, 38, 98},
        {"STATIC", "縦：", -1, base | WS_GROUP, 0, 78, 28, 11, 8},
        {"COMBOBOX", "", IDC_MAP_HEIGHT, base | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 89, 24, 38,
         98},
        {"BUTTON", "マップサイズ", -1, base | BS_GROUPBOX, 0, 7, 7, 137, 42},
    };
    ASSERT_EQ(d->count, std::size(expected));
    for (size_t k = 0; k < std::size(expected); k++) {
        const rc::DialogItem& got = d->items[k];
        const rc::DialogItem& e = expected[k];
        SCOPED_TRACE(k);
        EXPECT_STREQ(got.className, e.className);
        EXPECT_STREQ(got.text, e.text);
        EXPECT_EQ(got.id, e.id);
        EXPECT_EQ(got.style, e.style);
        EXPECT_EQ(got.exStyle, 0u);
        EXPECT_EQ(got.x, e.x);
        EXPECT_EQ(got.y, e.y);
        EXPECT_EQ(got.cx, e.cx);
        EXPECT_EQ(got.cy, e.cy);
    }
}

uint32_t U16(const unsigned char* p)
{
    return p[0] | (p[1] << 8);
}
uint32_t U32(const unsigned char* p)
{
    return U16(p) | (U16(p + 2) << 16);
}
int32_t S32(const unsigned char* p)
{
    return static_cast<int32_t>(U32(p));
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// A decoded 16 x 16 palette bitmap, top row first, after checking its headers.
struct Picture {
    int bits = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels[y * 16 + x]; }
};

Picture DecodeChip(const rc::Blob* blob)
{
    Picture pic;
    const unsigned char* d = blob->data;
    EXPECT_GE(blob->size, 54u);
    if (blob->size < 54) {
        return pic;
    }
    EXPECT_EQ(d[0], 'B');
    EXPECT_EQ(d[1], 'M');
    EXPECT_EQ(U32(d + 2), blob->size);
    EXPECT_EQ(U32(d + 14), 40u);
    EXPECT_EQ(S32(d + 18), 16);
    EXPECT_EQ(S32(d + 22), 16);  // positive: the rows run bottom-up
    EXPECT_EQ(U32(d + 30), 0u);  // no compression
    pic.bits = U16(d + 28);
    uint32_t colours = U32(d + 46) ? U32(d + 46) : (1u << pic.bits);
    uint32_t offBits = U32(d + 10);
    uint32_t stride = ((16 * pic.bits + 31) / 32) * 4;
    EXPECT_EQ(offBits, 54 + 4 * colours);
    EXPECT_EQ(blob->size, offBits + 16 * stride);
    if (blob->size != offBits + 16 * stride || offBits != 54 + 4 * colours) {
        return pic;
    }
    for (int y = 0; y < 16; y++) {
        const unsigned char* row = d + offBits + (15 - y) * stride;
        for (int x = 0; x < 16; x++) {
            unsigned index = pic.bits == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15);
            const unsigned char* c = d + 54 + 4 * index;
            pic.pixels.push_back({c[2], c[1], c[0]});
        }
    }
    return pic;
}

constexpr Rgb WHITE{255, 255, 255}, BLACK{0, 0, 0}, LIGHT_GREY{192, 192, 192}, GRID{100, 100, 0};

TEST(ProgramResources, ChipBitmapsAreFloorPlanPiecesAtTheirBitDepths)
{
    // Chip number, resource id and bits per pixel, in palette button order.
    struct Chip {
        int number;
        int id;
        int bits;
    };
    std::vector<Chip> chips;
    for (int n = 1; n <= 40; n++) {
        chips.push_back({n, IDB_CHIP_01 + n - 1, 8});
    }
    chips.push_back({41, 150, 4});
    chips.push_back({42, 151, 4});
    chips.push_back({43, 152, 8});
    chips.push_back({44, 149, 4});
    for (const Chip& c : chips) {
        SCOPED_TRACE("chip " + std::to_string(c.number));
        const rc::Blob* blob = rc::FindBlob(rc::BlobType::Bitmap, static_cast<uint16_t>(c.id));
        ASSERT_NE(blob, nullptr);
        Picture pic = DecodeChip(blob);
        EXPECT_EQ(pic.bits, c.bits);
        ASSERT_EQ(pic.pixels.size(), 256u);
        // A floor square: white in the middle, drawn only in white, black and light grey.
        EXPECT_EQ(pic.At(7, 7), WHITE);
        EXPECT_EQ(pic.At(8, 8), WHITE);
        for (const Rgb& p : pic.pixels) {
            EXPECT_TRUE(p == WHITE || p == BLACK || p == LIGHT_GREY);
        }
    }
    // Chip 1 has the top wall: a grey band on the outer side, then the black line.
    Picture top = DecodeChip(rc::FindBlob(rc::BlobType::Bitmap, IDB_CHIP_01));
    ASSERT_EQ(top.pixels.size(), 256u);
    for (int x = 0; x < 16; x++) {
        EXPECT_EQ(top.At(x, 0), LIGHT_GREY);
        EXPECT_EQ(top.At(x, 1), LIGHT_GREY);
        EXPECT_EQ(top.At(x, 2), BLACK);
        EXPECT_EQ(top.At(x, 3), BLACK);
        EXPECT_EQ(top.At(x, 15), WHITE);
    }
    // Chip 44 is the plain floor.
    Picture plain = DecodeChip(rc::FindBlob(rc::BlobType::Bitmap, IDB_CHIP_44));
    ASSERT_EQ(plain.pixels.size(), 256u);
    for (const Rgb& p : plain.pixels) {
        EXPECT_EQ(p, WHITE);
    }
}

TEST(ProgramResources, EraserLooksLikeAnEmptyCell)
{
    Picture pic = DecodeChip(rc::FindBlob(rc::BlobType::Bitmap, IDB_ERASER));
    EXPECT_EQ(pic.bits, 8);
    ASSERT_EQ(pic.pixels.size(), 256u);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            bool border = x == 0 || y == 0 || x == 15 || y == 15;
            EXPECT_EQ(pic.At(x, y), border ? GRID : LIGHT_GREY) << x << "," << y;
        }
    }
}

struct DirectoryEntry {
    int width, height, colours, planesOrHotX, bitsOrHotY;
    uint32_t size, offset;
};

std::vector<DirectoryEntry> ReadDirectory(const rc::Blob* blob, int type)
{
    std::vector<DirectoryEntry> out;
    const unsigned char* d = blob->data;
    EXPECT_EQ(U16(d), 0u);
    EXPECT_EQ(U16(d + 2), static_cast<uint32_t>(type));
    uint32_t count = U16(d + 4);
    for (uint32_t k = 0; k < count && 6 + 16 * (k + 1) <= blob->size; k++) {
        const unsigned char* e = d + 6 + 16 * k;
        DirectoryEntry entry{e[0] ? e[0] : 256, e[1] ? e[1] : 256, e[2],       int(U16(e + 4)),
                             int(U16(e + 6)),   U32(e + 8),        U32(e + 12)};
        EXPECT_LE(uint64_t(entry.offset) + entry.size, blob->size);
        out.push_back(entry);
    }
    return out;
}

TEST(ProgramResources, CursorsHoldA24BitAndA16ColourImageWithTheirHotspots)
{
    struct Case {
        int id;
        int hotX, hotY;
    };
    for (Case c : {Case{IDC_DRAW_CURSOR, 8, 27}, Case{IDC_FILL_CURSOR, 4, 15}}) {
        SCOPED_TRACE(c.id);
        const rc::Blob* blob = rc::FindBlob(rc::BlobType::Cursor, static_cast<uint16_t>(c.id));
        ASSERT_NE(blob, nullptr);
        std::vector<DirectoryEntry> entries = ReadDirectory(blob, 2);
        ASSERT_EQ(entries.size(), 2u);
        std::vector<int> depths;
        for (const DirectoryEntry& e : entries) {
            EXPECT_EQ(e.width, 32);
            EXPECT_EQ(e.height, 32);
            EXPECT_EQ(e.planesOrHotX, c.hotX);
            EXPECT_EQ(e.bitsOrHotY, c.hotY);
            const unsigned char* h = blob->data + e.offset;
            EXPECT_EQ(S32(h + 4), 32);
            EXPECT_EQ(S32(h + 8), 64);  // the colour image and the AND mask
            int bits = U16(h + 14);
            depths.push_back(bits);
            EXPECT_EQ(e.colours, bits == 4 ? 16 : 0);
            // The hotspot pixel is drawn, not transparent: its AND mask bit is clear.
            uint32_t colourStride = ((32 * bits + 31) / 32) * 4;
            uint32_t paletteBytes = bits == 4 ? 64 : 0;
            uint32_t maskOffset = 40 + paletteBytes + 32 * colourStride;
            ASSERT_EQ(e.size, maskOffset + 32 * 4);
            const unsigned char* maskRow = h + maskOffset + (31 - c.hotY) * 4;
            EXPECT_EQ((maskRow[c.hotX / 8] >> (7 - c.hotX % 8)) & 1, 0);
        }
        EXPECT_EQ(depths, (std::vector<int>{24, 4}));
    }
}

TEST(ProgramResources, IconIsOne48By42TrueColourImage)
{
    const rc::Blob* blob = rc::FindBlob(rc::BlobType::Icon, IDI_APP);
    ASSERT_NE(blob, nullptr);
    std::vector<DirectoryEntry> entries = ReadDirectory(blob, 1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].width, 48);
    EXPECT_EQ(entries[0].height, 42);
    EXPECT_EQ(entries[0].bitsOrHotY, 24);
    const unsigned char* h = blob->data + entries[0].offset;
    EXPECT_EQ(S32(h + 4), 48);
    EXPECT_EQ(S32(h + 8), 84);
    EXPECT_EQ(U16(h + 14), 24u);
}

TEST(ProgramResources, LookupsRefuseWhatTheProgramDoesNotHave)
{
    EXPECT_EQ(rc::FindMenu(IDD_MAP_SIZE), nullptr);
    EXPECT_EQ(rc::FindDialog(IDR_MAIN_MENU), nullptr);
    EXPECT_EQ(rc::FindAccelerators(0), nullptr);
    // A picture is found only under its own type.
    EXPECT_EQ(rc::FindBlob(rc::BlobType::Bitmap, IDC_DRAW_CURSOR), nullptr);
    EXPECT_EQ(rc::FindBlob(rc::BlobType::Icon, IDB_ERASER), nullptr);
    EXPECT_EQ(rc::ProgramTables().blobCount, 48u);
}

}  // namespace
