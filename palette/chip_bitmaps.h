// The 45 chip pictures: chip v (1..44) is drawn with entry v - 1; entry 44 is the eraser.
#pragma once

#include <windows.h>

constexpr int CHIP_COUNT = 45;

extern HBITMAP ChipBitmaps[CHIP_COUNT];

// Loads the 45 bitmaps in button order through AppInstance.
void LoadChipBitmaps();
// Deletes every bitmap that is held and clears its entry.
void ReleaseChipBitmaps();
