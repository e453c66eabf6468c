// DIB sections for tests: a bottom-up (positive height) or top-down (negative height) bitmap of
// the given bit count, with its bits zeroed by the layer.
#pragma once

#include <windows.h>

namespace support {

inline HBITMAP MakeDib(int width, int height, int bits, void** pixels = nullptr)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = (WORD)bits;
    info.bmiHeader.biCompression = BI_RGB;
    void* unused = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, pixels != nullptr ? pixels : &unused, nullptr, 0);
}

}  // namespace support
