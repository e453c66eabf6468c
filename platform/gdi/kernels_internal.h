// Drawing kernels: the pixel work of every call, given rectangles already clipped to the
// canvas. Where the processor offers AVX or SSSE3 some kernels use it; ZANSO_GDI_SCALAR=1 in
// the environment (read once) makes every kernel take its plain C++ way instead, so that the
// tests can check those ways on any machine.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/gdi/object_types_internal.h"

namespace gdi {

// Whether the kernels may use the processor's vector instructions: false when the processor
// has none or ZANSO_GDI_SCALAR=1 was set when GDI first drew.
bool VectorKernelsAllowed();

// Fills pixels [x0, x1) of row y with the pattern's colour. The span lies inside the canvas.
void FillSpan(const Canvas& c, int x0, int x1, int y, const ColorPattern& pattern);
void FillBlock(const Canvas& c, const RECT& clip, const ColorPattern& pattern);

// The part inside `clip` of a square with a one-pixel outline in the pen's colour along its
// edges; a null brush leaves the inside as it is.
void DrawSquare(const Canvas& c, const RECT& square, const RECT& clip, const ColorPattern& pen,
                const ColorPattern* brush);

// Copies n pixels between two colour formats (24 or 32 bits), converting as needed. The two
// runs do not overlap.
void ConvertPixels(uint8_t* to, PixelFormat toFormat, const uint8_t* from, PixelFormat fromFormat, int n);

// Copies w x h pixels of one format, rows in an order safe for overlapping blocks.
void CopyRows(const Canvas& d, int dx, int dy, const Canvas& s, int sx, int sy, int w, int h);

}  // namespace gdi
