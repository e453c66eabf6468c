// The chip palette: the toolbar of 44 chip buttons and the eraser along the top of the main
// window. Its checked button is the only record of the chosen chip.
#pragma once

#include <windows.h>

#include <commctrl.h>

constexpr int PALETTE_FIRST_ID = 10000;
constexpr int PALETTE_CONTROL_ID = 1572;
constexpr int ERASER_BUTTON = 44;

extern HIMAGELIST PaletteImages;

// Creates the toolbar as a child of the parent; returns its handle.
HWND CreatePalette(HWND parent);
// Fills PaletteImages and ChipBitmaps and inserts the 45 buttons into PaletteWindow.
void LoadPalette();
// Inserts button k (0..44) at the end of the bar.
void AddPaletteButton(int k);
// The chip number of the checked button: k + 1 for buttons 0..43, 0 for the eraser, -1 when
// no button is checked.
int CurrentChip();
// Destroys PaletteImages, if it exists, and forgets it.
void ReleasePaletteImages();
