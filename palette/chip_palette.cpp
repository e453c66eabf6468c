// The chip palette toolbar: its creation, its 45 buttons with their pictures, and the chip
// that its checked button names.
#include "palette/chip_palette.h"

#include "app/main_window.h"
#include "palette/chip_bitmaps.h"

HIMAGELIST PaletteImages = nullptr;

namespace {

constexpr int CHIP_SIDE = 16;

}  // namespace

HWND CreatePalette(HWND parent)
{
    HWND palette = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr,
                                   WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_WRAPABLE | CCS_TOP, 0, 0, 0,
                                   0, parent, (HMENU)(INT_PTR)PALETTE_CONTROL_ID, AppInstance, nullptr);
    // The toolbar learns the size of TBBUTTON from this message, which has to arrive before the
    // first button is inserted.
    SendMessageA(palette, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    return palette;
}

// PaletteWindow must already hold the toolbar, since the image list and the buttons are sent
// there.
void LoadPalette()
{
    PaletteImages = ImageList_Create(CHIP_SIDE, CHIP_SIDE, ILC_COLORDDB, 0, 0);
    SendMessageA(PaletteWindow, TB_SETIMAGELIST, 0, (LPARAM)PaletteImages);
    LoadChipBitmaps();
    for (int k = 0; k < CHIP_COUNT; k++) {
        // The list copies the picture, and picture k has to land at index k because button k asks
        // for that image.
        ImageList_Add(PaletteImages, ChipBitmaps[k], nullptr);
        AddPaletteButton(k);
    }
}

void AddPaletteButton(int k)
{
    TBBUTTON button = {};
    button.iBitmap = k;
    button.idCommand = PALETTE_FIRST_ID + k;
    button.fsState = TBSTATE_ENABLED;
    // TBSTYLE_CHECKGROUP lets the toolbar release the checked button when another is pressed, so
    // CurrentChip can stop at the first it finds.
    button.fsStyle = TBSTYLE_CHECKGROUP | TBSTYLE_AUTOSIZE;
    button.dwData = 0;
    button.iString = -1;
    SendMessageA(PaletteWindow, TB_INSERTBUTTON, (WPARAM)k, (LPARAM)&button);
}

int CurrentChip()
{
    for (int k = 0; k < CHIP_COUNT; k++) {
        LRESULT state = SendMessageA(PaletteWindow, TB_GETSTATE, (WPARAM)(PALETTE_FIRST_ID + k), 0);
        // A missing button gives -1, whose bits are all set, so it would pass for checked without
        // the first test.
        if (state != -1 && (state & TBSTATE_CHECKED)) {
            return k == ERASER_BUTTON ? 0 : k + 1;
        }
    }
    return -1;
}

void ReleasePaletteImages()
{
    if (PaletteImages != nullptr) {
        ImageList_Destroy(PaletteImages);
        PaletteImages = nullptr;
    }
}
