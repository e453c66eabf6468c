// The program's resources as the layer's resource loaders (LoadMenuA, LoadAcceleratorsA,
// DialogBoxParamA, LoadBitmapA, LoadCursorA, LoadIconA) look them up, read from the compiled
// resource file (res_reader_internal.h). Layer-internal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rc {

// One entry of a menu resource, in script order, flattened: `depth` is 0 for the items of
// the menu itself, 1 for the items of a popup at depth 0, and so on. A popup's items follow
// it directly.
struct MenuItem {
    uint8_t depth;
    bool popup;
    bool separator;
    uint32_t flags;    // MF_GRAYED, MF_CHECKED, MF_DISABLED, ... as the template gives them
    uint16_t id;       // command id; 0 for popups and separators
    const char* text;  // UTF-8, with '&' access keys and '\t' as in the script; "" for separators
};

struct Menu {
    uint16_t id;
    const MenuItem* items;
    size_t count;
};

struct Accelerator {
    uint8_t fVirt;  // FVIRTKEY, FCONTROL, FSHIFT, FALT, FNOINVERT
    uint16_t key;   // virtual key, or the character when FVIRTKEY is not set
    uint16_t cmd;
};

struct AcceleratorTable {
    uint16_t id;
    const Accelerator* entries;
    size_t count;
};

struct DialogItem {
    const char* className;  // "BUTTON", "STATIC", "COMBOBOX", "EDIT", ... upper case
    const char* text;       // UTF-8
    int id;                 // -1 for IDC_STATIC
    uint32_t style;  // the full style: WS_CHILD | WS_VISIBLE | the statement's defaults | the script's flags
    uint32_t exStyle;
    int x, y, cx, cy;  // dialog units
};

struct Dialog {
    uint16_t id;
    uint32_t style;
    uint32_t exStyle;
    int x, y, cx, cy;      // dialog units
    const char* caption;   // UTF-8
    const char* fontName;  // UTF-8; "" without DS_SETFONT
    int pointSize;
    const DialogItem* items;
    size_t count;
};

enum class BlobType : uint8_t { Bitmap, Icon, Cursor };

// A picture as the file the script named: BMP, ICO or CUR bytes.
struct Blob {
    BlobType type;
    uint16_t id;
    const unsigned char* data;
    size_t size;
};

struct Tables {
    const Menu* menus;
    size_t menuCount;
    const AcceleratorTable* accelerators;
    size_t acceleratorCount;
    const Dialog* dialogs;
    size_t dialogCount;
    const Blob* blobs;
    size_t blobCount;
};

// The program's tables, read from its compiled resource file on first use; without one
// linked in they are empty, so every load fails cleanly.
const Tables& ProgramTables();

// The entry of the id among `count` entries; null when none has it.
template <typename T>
const T* FindById(const T* entries, size_t count, uint16_t id)
{
    for (size_t k = 0; k < count; k++) {
        if (entries[k].id == id) {
            return &entries[k];
        }
    }
    return nullptr;
}

// Lookups by id; null when the program has no such resource.
const Menu* FindMenu(uint16_t id);
const AcceleratorTable* FindAccelerators(uint16_t id);
const Dialog* FindDialog(uint16_t id);
const Blob* FindBlob(BlobType type, uint16_t id);

}  // namespace rc
