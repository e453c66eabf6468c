// Composing the map view's picture from a cache of cell tiles, for any part of the view and
// any scroll position, pixel for pixel as the view's layered drawing would paint it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Writes the picture of the client pixels in `area`, as the view scrolled to (scrollX, scrollY)
// shows the map in use, as 0x00RRGGBB into rows where client row y begins at
// first + y * stride (stride in pixels, negative for rows that run bottom-up). Only the pixels
// of `area` are written; the caller makes sure they lie in its memory. Reads the map, the
// selection, the mode and the grid flag as they are now. False, writing nothing, when the
// tile pictures cannot be made.
bool ComposeMap(uint32_t* first, ptrdiff_t stride, const RECT& area, int scrollX, int scrollY);
