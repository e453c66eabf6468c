// The program's resource script as the build compiled it: menus, accelerators, the map size
// dialog and the pictures, looked up the way the layer's loaders look them up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/rc/rc_tables_internal.h"
#include "resources/resource.h"

namespace {

// Win32 bits of an accelerator's fVirt byte. The tests compare the whole byte, so a Ctrl key must
// be 0x01 | 0x02 | 0x08 = 0x0B and Space 0x03; an entry with a further bit, such as Shift's,
// matches neither.
constexpr uint8_t FVIRTKEY = 0x01, FNOINVERT = 0x02, FCONTROL = 0x08;

// A menu of the program as popups of items, the way both of its menus are built.
struct Popup {
    std::string title;
    std::vector<rc::MenuItem> items;
};

// Rebuilds the two menu levels from the flat item list: an item of depth 0 starts a popup and the
// items after it go to that popup until the next one starts. An unknown id is reported and gives
// an empty list, so tests that index the result assert its size first.
std::vector<Popup> Popups(uint16_t menuId)
{
    std::vector<Popup> popups;
    const rc::Menu* menu = rc::FindMenu(menuId);
    EXPECT_NE(menu, nullptr) << menuId;
    // A failed expectation does not leave the function, so the loop has to test for null itself.
    for (size_t k = 0; menu != nullptr && k < menu->count; k++) {
        const rc::MenuItem& item = menu->items[k];
        if (item.depth == 0) {
            EXPECT_TRUE(item.popup) << item.text;
            popups.push_back({item.text, {}});
        } else if (!popups.empty()) {
            EXPECT_EQ(item.depth, 1) << item.text;
            popups.back().items.push_back(item);
        }
    }
    return popups;
}

std::vector<std::string> Titles(const std::vector<Popup>& popups)
{
    std::vector<std::string> titles;
    for (const Popup& popup : popups) {
        titles.push_back(popup.title);
    }
    return titles;
}

// The text of the command's item in the popup; null when the popup has no such item.
const char* ItemText(const Popup& popup, int id)
{
    // Separators are passed over, so whatever id one holds cannot be taken for a command.
    for (const rc::MenuItem& item : popup.items) {
        if (!item.separator && item.id == id) {
            return item.text;
        }
    }
    return nullptr;
}

TEST(ProgramResources, MenusHaveTheirTitlesAndTheTextsThatMatter)
{
    std::vector<Popup> main = Popups(IDR_MAIN_MENU);
    std::vector<Popup> context = Popups(IDR_CONTEXT_MENU);
    EXPECT_EQ(Titles(main), (std::vector<std::string>{"ファイル(&F)", "編集(&E)", "表示(&V)"}));
    EXPECT_EQ(Titles(context), (std::vector<std::string>{"編集1(&E)", "編集2(&D)", "編集3(&I)"}));
    ASSERT_EQ(main.size(), 3u);
    ASSERT_EQ(context.size(), 3u);
    // Texts that are easy to get wrong: the space in the redo item, the ellipsis of the
    // commands that open a dialog, and the half-width kana of the context menus.
    struct Text {
        // These are references into main and context, so neither vector may be resized while the
        // table is in use.
        const Popup& popup;
        int id;
        const char* text;
    } texts[] = {
        {main[0], IDM_NEW, "新規作成(&N)\tCtrl+N"},
        {main[0], IDM_OPEN, "開く(&O)...\tCtrl+O"},
        {main[0], IDM_SAVE_AS, "名前を付けて保存(&A)..."},
        {main[0], IDM_EXIT, "終了(&X)"},
        {main[1], IDM_REDO, "やり直し (&R)\tCtrl+Y"},
        {main[1], IDM_MODE_FILL, "塗潰しモード(&B)\tSpace"},
        {main[1], IDM_MAP_SIZE, "マップサイズ変更(&Z)..."},
        {main[2], IDM_GRID, "グリッド表示(&G)"},
        {context[0], IDM_COPY, "ｺﾋﾟｰ(&C)\tCtrl+C"},
        {context[0], IDM_DESELECT_CELL, "このｾﾙを選択解除(&A)"},
        {context[0], IDM_CLEAR, "選択ｸﾘｱ(&E)"},
        {context[1], IDM_REDO, "やり直し (&R)\tCtrl+Y"},
        {context[1], IDM_FILL_HERE, "塗潰し(&C)"},
        {context[2], IDM_ERASE_CELL, "このｾﾙを消去(&D)"},
        {context[2], IDM_MAP_SIZE, "ﾏｯﾌﾟｻｲｽﾞ変更(&Z)..."},
    };
    for (const Text& t : texts) {
        // EXPECT_STREQ accepts a null pointer and calls it different from any text, so a missing
        // item is an ordinary failure with its popup and id printed.
        EXPECT_STREQ(ItemText(t.popup, t.id), t.text) << t.popup.title << " " << t.id;
    }
}

TEST(ProgramResources, EveryMenuItemIsACommandWithAnAccessKeyOfItsOwn)
{
    for (uint16_t menuId : {IDR_MAIN_MENU, IDR_CONTEXT_MENU}) {
        for (const Popup& popup : Popups(menuId)) {
            SCOPED_TRACE(popup.title);
            ASSERT_FALSE(popup.items.empty());
            EXPECT_FALSE(popup.items.front().separator);
            EXPECT_FALSE(popup.items.back().separator);
            // Starts empty for each popup: a letter has to be unique within its popup only, so two
            // popups may both use C.
            std::string keys;
            for (size_t k = 0; k < popup.items.size(); k++) {
                const rc::MenuItem& item = popup.items[k];
                // The flags must be exactly zero, which refuses any state bit in the resource.
                EXPECT_EQ(item.flags, 0u) << "no item starts checked or grayed";
                EXPECT_FALSE(item.popup);
                if (item.separator) {
                    EXPECT_FALSE(popup.items[k - 1].separator) << "two separators in a row";
                    continue;
                }
                EXPECT_GT(item.id, 0) << item.text;
                // The key letter stands two bytes after the bracket: in "新規作成(&N)" amp points at
                // "(", amp[1] is the ampersand and amp[2] is N. The assertion comes first because
                // the next lines read through amp.
                const char* amp = std::strstr(item.text, "(&");
                ASSERT_NE(amp, nullptr) << item.text;
                EXPECT_EQ(keys.find(amp[2]), std::string::npos) << "access key used twice: " << item.text;
                keys += amp[2];
            }
        }
    }
}

// Edit mode n shows the context popup at position n, which offers the two other modes.
TEST(ProgramResources, EachContextMenuOffersTheOtherModes)
{
    std::vector<Popup> context = Popups(IDR_CONTEXT_MENU);
    ASSERT_EQ(context.size(), 3u);
    // The order here is the edit mode number, and it has to agree with the order of the popups in
    // the context menu, since n indexes both.
    const int modes[] = {IDM_MODE_SELECT, IDM_MODE_DRAW, IDM_MODE_FILL};
    for (int n = 0; n < 3; n++) {
        for (int m = 0; m < 3; m++) {
            // Both directions are checked: popup 0 must lack the select item and must have the
            // draw and fill items.
            EXPECT_EQ(ItemText(context[n], modes[m]) != nullptr, m != n) << context[n].title << " mode " << m;
        }
    }
}

// A shortcut written after an item's tab is the key whose accelerator issues the item's
// command; Space cycles the modes, so every mode item names it.
TEST(ProgramResources, ShortcutTextsNameTheKeysThatIssueTheCommands)
{
    const rc::AcceleratorTable* table = rc::FindAccelerators(IDR_ACCELERATORS);
    ASSERT_NE(table, nullptr);
    // Gives the command of the first entry whose flags and key both match exactly, or 0 when there
    // is none. Menu commands are above 0, so 0 cannot be mistaken for one.
    auto issued = [&](uint8_t fVirt, uint16_t key) {
        for (size_t k = 0; k < table->count; k++) {
            if (table->entries[k].fVirt == fVirt && table->entries[k].key == key) {
                return (int)table->entries[k].cmd;
            }
        }
        return 0;
    };
    // Collects the commands whose Ctrl shortcut a menu shows, for the check in the opposite
    // direction at the end.
    std::vector<int> named;
    for (uint16_t menuId : {IDR_MAIN_MENU, IDR_CONTEXT_MENU}) {
        for (const Popup& popup : Popups(menuId)) {
            for (const rc::MenuItem& item : popup.items) {
                const char* tab = std::strchr(item.text, '\t');
                if (tab == nullptr) {
                    continue;
                }
                std::string shortcut = tab + 1;
                SCOPED_TRACE(item.text);
                if (shortcut == "Space") {
                    // Here the key's command differs from the item's own: Space issues the one
                    // cycling command, while each mode item selects its mode directly.
                    EXPECT_EQ(issued(FVIRTKEY | FNOINVERT, 0x20), IDM_NEXT_MODE);
                    EXPECT_TRUE(item.id == IDM_MODE_SELECT || item.id == IDM_MODE_DRAW ||
                                item.id == IDM_MODE_FILL);
                } else if (shortcut == "Ctrl+A") {
                    // The select-all items show Ctrl+A, but no accelerator issues it: the key does nothing.
                    EXPECT_EQ(issued(FVIRTKEY | FCONTROL | FNOINVERT, 'A'), 0);
                } else {
                    // Five bytes of "Ctrl+" and one key letter make six, so shortcut[5] exists and
                    // is the key: "Ctrl+N" gives N. A letter's virtual key code equals its capital
                    // ASCII code, so the character can be compared with the entry's key.
                    ASSERT_EQ(shortcut.size(), 6u);
                    ASSERT_EQ(shortcut.substr(0, 5), "Ctrl+");
                    EXPECT_EQ(issued(FVIRTKEY | FCONTROL | FNOINVERT, (uint16_t)shortcut[5]), item.id);
                    named.push_back(item.id);
                }
            }
        }
    }
    // And every Ctrl accelerator is named in a menu.
    for (size_t k = 0; k < table->count; k++) {
        // Space has no FCONTROL bit and is passed over; it was never put into named.
        if (table->entries[k].fVirt & FCONTROL) {
            EXPECT_NE(std::find(named.begin(), named.end(), table->entries[k].cmd), named.end())
                << "Ctrl+" << (char)table->entries[k].key;
        }
    }
}

// The table is compared entry by entry, so a reordered table fails even when it holds the same
// keys.
TEST(ProgramResources, AcceleratorsAreTheNineKeysInOrder)
{
    constexpr uint8_t VIRT_CTRL = FVIRTKEY | FCONTROL | FNOINVERT;
    constexpr uint8_t VIRT = FVIRTKEY | FNOINVERT;
    const rc::Accelerator expected[] = {
        {VIRT_CTRL, 'C', IDM_COPY}, {VIRT_CTRL, 'N', IDM_NEW},   {VIRT_CTRL, 'O', IDM_OPEN},
        {VIRT_CTRL, 'S', IDM_SAVE}, {VIRT_CTRL, 'V', IDM_PASTE}, {VIRT, 0x20, IDM_NEXT_MODE},
        {VIRT_CTRL, 'X', IDM_CUT},  {VIRT_CTRL, 'Y', IDM_REDO},  {VIRT_CTRL, 'Z', IDM_UNDO},
    };
    const rc::AcceleratorTable* table = rc::FindAccelerators(IDR_ACCELERATORS);
    ASSERT_NE(table, nullptr);
    // Fatal on a different count, because the loop indexes the table by the length of the expected
    // list.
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
    // The WS_ and DS_ values are bits that are combined, but BS_DEFPUSHBUTTON, BS_GROUPBOX and
    // CBS_DROPDOWNLIST are type numbers in the low bits of a control's style, and what they mean
    // depends on the window class.
    constexpr uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000,
                       WS_CAPTION = 0x00C00000, WS_SYSMENU = 0x00080000, WS_VSCROLL = 0x00200000,
                       WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000, DS_MODALFRAME = 0x80,
                       DS_SETFONT = 0x40, BS_DEFPUSHBUTTON = 1, BS_GROUPBOX = 7, CBS_DROPDOWNLIST = 3;
    const rc::Dialog* d = rc::FindDialog(IDD_MAP_SIZE);
    ASSERT_NE(d, nullptr);
    // The whole style word is compared: the five values together give 0x80C800C0.
    EXPECT_EQ(d->style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    EXPECT_EQ(d->exStyle, 0u);
    EXPECT_EQ(d->x, 0);
    EXPECT_EQ(d->y, 0);
    // Sizes in a template are in dialog units, which scale with the dialog's font, so the font
    // name and point size below decide the real size as much as these numbers do.
    EXPECT_EQ(d->cx, 151);
    EXPECT_EQ(d->cy, 93);
    EXPECT_STREQ(d->caption, "マップサイズの設定");
    EXPECT_STREQ(d->fontName, "ＭＳ Ｐゴシック");
    EXPECT_EQ(d->pointSize, 9);

    // Shared by all the controls: 0x50000000. The OK button then becomes 0x50010001 with its tab
    // stop and default button type.
    const uint32_t base = WS_CHILD | WS_VISIBLE;
    // Each row gives class, text, id, style, extended style, x, y, cx and cy. The order matters,
    // since Windows tabs through controls in template order: OK, cancel, width, height, the four
    // with WS_TABSTOP. Ids 1 and 2 are the standard IDOK and IDCANCEL. A drop-down list's height
    // of 98 includes its opened list, not just the visible field.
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
    // Fatal on a different count, since the loop reads d->items up to the expected length.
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

// Reads a little-endian number byte by byte, so the data needs no alignment and the host's byte
// order plays no part: the bytes 28 00 give 40.
uint32_t U16(const unsigned char* p)
{
    return p[0] | (p[1] << 8);
}
// The halves are already unsigned 32-bit values, so shifting the upper one by 16 cannot run into a
// sign bit.
uint32_t U32(const unsigned char* p)
{
    return U16(p) | (U16(p + 2) << 16);
}
// For header fields that are signed, such as a bitmap's height, where a negative value means rows
// stored from the top.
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
    // Either 256 entries or none; none when the sizes in the headers did not fit the data. Callers
    // assert the count before they use At.
    std::vector<Rgb> pixels;
    // Row by row, so At(7, 7) is entry 119. There is no range check: x and y must be 0 to 15 and
    // the picture must be filled.
    Rgb At(int x, int y) const { return pixels[y * 16 + x]; }
};

// Walks a BMP file: a 14-byte file header, a 40-byte info header, the palette, then the rows.
// Expectations only report, so the size conditions are tested again with if, and a picture without
// pixels is returned when one fails.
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
    // A colour count of 0 in the header stands for a full palette: 16 entries at 4 bits, 256 at 8
    // bits.
    uint32_t colours = U32(d + 46) ? U32(d + 46) : (1u << pic.bits);
    uint32_t offBits = U32(d + 10);
    // Rows are padded to whole 4-byte units: at 4 bits (64 + 31) / 32 * 4 = 8 bytes, at 8 bits
    // (128 + 31) / 32 * 4 = 16 bytes.
    uint32_t stride = ((16 * pic.bits + 31) / 32) * 4;
    EXPECT_EQ(offBits, 54 + 4 * colours);
    // Nothing may follow the last row. With full palettes an 8-bit chip is 54 + 1024 + 256 = 1334
    // bytes and a 4-bit chip 54 + 64 + 128 = 246.
    EXPECT_EQ(blob->size, offBits + 16 * stride);
    if (blob->size != offBits + 16 * stride || offBits != 54 + 4 * colours) {
        return pic;
    }
    for (int y = 0; y < 16; y++) {
        // The last stored row is the top of the picture, so y = 0 reads stored row 15.
        const unsigned char* row = d + offBits + (15 - y) * stride;
        for (int x = 0; x < 16; x++) {
            // At 4 bits a byte holds two pixels, the left one in the high half: x = 5 is the low
            // half of row[2].
            unsigned index = pic.bits == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15);
            const unsigned char* c = d + 54 + 4 * index;
            // Palette entries are stored as blue, green, red and a reserved byte, hence the
            // reversed order.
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
        // The first forty ids are consecutive, so chip n is IDB_CHIP_01 + n - 1; an id inserted
        // among them in resource.h would shift the rest.
        chips.push_back({n, IDB_CHIP_01 + n - 1, 8});
    }
    // The last four do not follow the chip order: chip 44 has the lowest of their ids. They also
    // differ in depth, so each is listed by itself.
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
    // The full width is checked, corners included, and the white bottom row shows that there is no
    // wall on the opposite side.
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
            // The frame is one pixel wide: 60 border pixels around a 14 by 14 inside.
            bool border = x == 0 || y == 0 || x == 15 || y == 15;
            EXPECT_EQ(pic.At(x, y), border ? GRID : LIGHT_GREY) << x << "," << y;
        }
    }
}

struct DirectoryEntry {
    // Icons and cursors share this layout but not the meaning of two fields: an icon has its
    // planes and bit count where a cursor has its hotspot.
    int width, height, colours, planesOrHotX, bitsOrHotY;
    uint32_t size, offset;
};

// Reads the 6-byte header and the 16-byte entries of an icon (type 1) or cursor (type 2) file.
std::vector<DirectoryEntry> ReadDirectory(const rc::Blob* blob, int type)
{
    std::vector<DirectoryEntry> out;
    const unsigned char* d = blob->data;
    EXPECT_EQ(U16(d), 0u);
    EXPECT_EQ(U16(d + 2), static_cast<uint32_t>(type));
    uint32_t count = U16(d + 4);
    // Stops at the last entry that lies whole inside the blob: two entries need 6 + 32 = 38 bytes.
    // Callers assert the number of entries they expect.
    for (uint32_t k = 0; k < count && 6 + 16 * (k + 1) <= blob->size; k++) {
        const unsigned char* e = d + 6 + 16 * k;
        // The width and height have one byte each, in which 0 stands for 256.
        DirectoryEntry entry{e[0] ? e[0] : 256, e[1] ? e[1] : 256, e[2],       int(U16(e + 4)),
                             int(U16(e + 6)),   U32(e + 8),        U32(e + 12)};
        // Added in 64 bits, so that a large offset and size cannot wrap round and appear to fit.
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
            // The image starts with a 40-byte info header: width at 4, height at 8, bit count at
            // 14.
            const unsigned char* h = blob->data + e.offset;
            EXPECT_EQ(S32(h + 4), 32);
            EXPECT_EQ(S32(h + 8), 64);  // the colour image and the AND mask
            int bits = U16(h + 14);
            depths.push_back(bits);
            // The entry's colour byte is 0 when the image has no palette of fewer than 256
            // colours, as at 24 bits.
            EXPECT_EQ(e.colours, bits == 4 ? 16 : 0);
            // The hotspot pixel is drawn, not transparent: its AND mask bit is clear.
            uint32_t colourStride = ((32 * bits + 31) / 32) * 4;
            uint32_t paletteBytes = bits == 4 ? 64 : 0;
            // Header, palette, colour rows, then the mask. At 24 bits that is 40 + 0 + 32 * 96 =
            // 3112, at 4 bits 40 + 64 + 32 * 16 = 616; the mask adds 32 rows of 4 bytes.
            uint32_t maskOffset = 40 + paletteBytes + 32 * colourStride;
            ASSERT_EQ(e.size, maskOffset + 32 * 4);
            // The mask also runs bottom-up, with the leftmost pixel in a byte's highest bit.
            // Hotspot (8, 27) is stored row 4, byte 1, bit 7; hotspot (4, 15) is stored row 16,
            // byte 0, bit 3.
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
    // Twice the 42 rows of the picture, because the header's height counts the mask as well.
    EXPECT_EQ(S32(h + 8), 84);
    EXPECT_EQ(U16(h + 14), 24u);
}

TEST(ProgramResources, LookupsRefuseWhatTheProgramDoesNotHave)
{
    // These ids exist, but for another kind of resource, so a lookup that ignored the kind would
    // find them.
    EXPECT_EQ(rc::FindMenu(IDD_MAP_SIZE), nullptr);
    EXPECT_EQ(rc::FindDialog(IDR_MAIN_MENU), nullptr);
    EXPECT_EQ(rc::FindAccelerators(0), nullptr);
    // A picture is found only under its own type.
    EXPECT_EQ(rc::FindBlob(rc::BlobType::Bitmap, IDC_DRAW_CURSOR), nullptr);
    EXPECT_EQ(rc::FindBlob(rc::BlobType::Icon, IDB_ERASER), nullptr);
    // 44 chips, the eraser, two cursors and the icon.
    EXPECT_EQ(rc::ProgramTables().blobCount, 48u);
}

}  // namespace
