/*
 * Loads the palette's pictures from the program's resources into ChipBitmaps and deletes them
 * again, clearing each entry so a second release does nothing.
 */
#include "palette/chip_bitmaps.h"

#include "app/main_window.h"
#include "resources/resource.h"

HBITMAP ChipBitmaps[CHIP_COUNT];

namespace {

// Resource ids in button order: chips 1..40, then chips 41..43, chip 44, and the eraser.
int ChipBitmapId(int entry)
{
    if (entry < 40) {
        // Relies on forty consecutive resource ids; later entries use the table, entry 44 reading
        // its index 4, the eraser.
        return IDB_CHIP_01 + entry;
    }
    static const int LATER_CHIPS[] = {IDB_CHIP_41, IDB_CHIP_42, IDB_CHIP_43, IDB_CHIP_44, IDB_ERASER};
    return LATER_CHIPS[entry - 40];
}

}  // namespace

void LoadChipBitmaps()
{
    for (int k = 0; k < CHIP_COUNT; k++) {
        ChipBitmaps[k] = LoadBitmapA(AppInstance, MAKEINTRESOURCEA(ChipBitmapId(k)));
    }
}

void ReleaseChipBitmaps()
{
    for (int k = 0; k < CHIP_COUNT; k++) {
        if (ChipBitmaps[k] != nullptr) {
            DeleteObject(ChipBitmaps[k]);
            ChipBitmaps[k] = nullptr;
        }
    }
}
