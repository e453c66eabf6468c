// Whole-number scaling for high-density displays: the window manager and the program work in
// logical pixels, and the SDL backend turns them into the display's physical pixels here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend.h"

namespace backend::scale {

// The largest factor taken; past it a logical pixel is bigger than any display needs.
constexpr int MAX_FACTOR = 4;

// The factor named by ZANSO_SCALE's value, or 0 when it is absent or not a whole number in
// 1..MAX_FACTOR, so that a mistyped value leaves the display's own density in charge.
int FactorFromSetting(const char* value);

// round(dpi / 96), at least 1 and at most MAX_FACTOR; 1 for a density that is not known.
int FactorFromDpi(double dpi);

// The Xft.dpi value of an X resource database string, or 0 when it holds none.
double XftDpi(const std::string& resources);

// A physical coordinate as a logical one. Rounds toward minus infinity, so that a pointer
// left of or above a window stays outside it instead of landing on its first pixel.
int ToLogical(int physical, int factor);

// The physical pixels a logical rectangle covers.
Rect ToPhysical(const Rect& logical, int factor);

// Writes the logical rectangle `area` of `source` (rows `stride` pixels apart) into `target`
// (rows `targetStride` pixels apart) at its physical place, each pixel as a factor × factor
// block. The caller has clipped `area` to both the frame and the target.
void Replicate(const uint32_t* source, int stride, const Rect& area, int factor, uint32_t* target,
               int targetStride);

// A cursor image at the factor: its pixels replicated and its hotspot multiplied, so that the
// hotspot is the top-left pixel of its block, where the image's drawing puts the tip.
struct Cursor {
    int width = 0, height = 0, hotX = 0, hotY = 0;
    std::vector<uint32_t> pixels;
};
Cursor ScaleCursor(const uint32_t* argb, int width, int height, int hotX, int hotY, int factor);

// The factor for this session: ZANSO_SCALE when it is valid, else the density of the X
// display (Xft.dpi, or the screen's physical size), else 1. On Wayland the compositor scales
// windows to its outputs itself, so only ZANSO_SCALE applies there; an X server beside it
// (for programs of the older display) tells nothing about the Wayland outputs.
int ChooseFactor(bool wayland);

}  // namespace backend::scale
