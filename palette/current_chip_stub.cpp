// A stand-in for the palette's CurrentChip until the palette toolbar lands: it reports the
// chip of the first button, which is the one pressed at start.
#include "palette/chip_palette.h"

int CurrentChip()
{
    return 1;
}
