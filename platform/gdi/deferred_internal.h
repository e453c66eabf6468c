// Deferred drawing, as the rest of GDI sees it.
//
// Squares, fills and same-format copies into a bitmap are recorded instead of drawn, and
// drawn in bands of rows when someone looks at the bitmap. A paint of thousands of cells in
// five layers then touches each row of its off-screen bitmap while it is in the cache, not
// five times over the whole frame. Copying the recorded bitmap to another DC draws the bands
// into a scratch buffer on the way, and a bitmap deleted after that never needs its own
// memory written at all. As on Windows, a program that touches a DIB section's bits directly
// synchronises with GdiFlush.
#pragma once

#include <windows.h>

#include "platform/gdi/dc_internal.h"

namespace gdi {

// Each returns true when it recorded the drawing; false means: draw it now.
bool DeferSquare(Dc& dc, const RECT& r, const Pen& pen, const Brush* brush);
bool DeferFill(Dc& dc, const RECT& r, const ColorPattern& pattern);
bool DeferCopy(Dc& dst, const RECT& target, Dc& src, int sx, int sy);
// Copies from a bitmap with recorded drawing to another DC, drawing the bands on the way;
// false when the source has nothing recorded.
bool CopyFromDeferred(Dc& dst, const RECT& target, Dc& src, int sx, int sy);
// Draws everything recorded into the bitmaps' memory.
void FlushDeferred();
// Before a bitmap is deleted: recorded drawing into it is dropped, and drawing that reads it
// is done first.
void ForgetDeferred(Bitmap* bitmap);
// Before drawing into the DC's canvas without recording, and before reading it.
void BeforeDirectDraw(Dc& dc);
void BeforeDirectRead(const Dc& dc);

}  // namespace gdi
