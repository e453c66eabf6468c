// A memory DC with a DIB section selected, and a picture of its pixels as text, so that
// pixel tests can state what they expect as a small drawing.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/dib.h"

namespace gditest {

using support::MakeDib;

struct DibDc {
    DibDc(int w, int h, int bits = 24) : width(w), height(h)
    {
        bitmap = MakeDib(w, h, bits, &pixels);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
    }
    ~DibDc()
    {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    DibDc(const DibDc&) = delete;
    DibDc& operator=(const DibDc&) = delete;

    // One character per pixel, rows separated by '\n': '.' black, '#' the given colour, 'o'
    // any other colour.
    std::string Picture(COLORREF ink) const
    {
        std::string s;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                const COLORREF c = GetPixel(dc, x, y);
                s += c == RGB(0, 0, 0) ? '.' : c == ink ? '#' : 'o';
            }
            s += '\n';
        }
        return s;
    }

    int width, height;
    void* pixels = nullptr;
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
};

}  // namespace gditest
