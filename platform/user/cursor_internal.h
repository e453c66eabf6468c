// Cursors and icons as the window manager keeps them: 32-bit ARGB pixels and a hotspot.
// Layer-internal.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace user {

struct CursorImage {
    std::vector<uint32_t> argb;  // rows top-down; empty for the system's own arrow
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    bool shared = false;  // system and resource images live for the whole run
};

// The image behind a cursor or icon handle, or null for a stale or foreign handle.
const CursorImage* LookupCursor(HCURSOR cursor);

// Decodes an ICO or CUR file, choosing the image closest to `want` pixels wide among those
// of 24 or 32 bits per pixel. False for anything malformed.
bool DecodeIconFile(const uint8_t* data, size_t size, int want, CursorImage* out);

}  // namespace user
