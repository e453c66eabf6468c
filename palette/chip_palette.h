// The chip palette: which chip the pen and the fill put into cells.
#pragma once

// The chip number of the pressed palette button (0 for the eraser), or -1 when none is pressed.
int CurrentChip();
