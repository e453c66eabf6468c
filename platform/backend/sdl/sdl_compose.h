// The arithmetic of popups drawn into their owner's frame, for a display that cannot place a
// window by its parent (this SDL's Wayland driver): where a popup lies inside its owner, and
// the copies that put it over the owner's own pixels.
#pragma once

#include <cstdint>

#include "backend.h"

namespace backend::compose {

// The intersection of two rectangles; width and height 0 when they do not meet.
Rect Intersect(const Rect& a, const Rect& b);

// Copies the part `area` of a frame whose top-left pixel lies at `origin` into a frame at
// (0, 0) of the same coordinates; `area` must lie inside both, or be empty.
void CopyArea(const uint32_t* from, int fromStride, int originX, int originY, const Rect& area, uint32_t* to,
              int toStride);

}  // namespace backend::compose
