// Whole-number scaling between logical and physical pixels, and the choice of the factor.
#include "sdl_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sdl_native.h"

namespace backend::scale {

int FactorFromSetting(const char* value)
{
    // The tests run left to right, so an empty value fails on its first character and value[1] is
    // not read. "3" gives 3; "5" and "2x" give 0. One digit is enough only while MAX_FACTOR is
    // below 10.
    if (value == nullptr || value[0] < '1' || value[0] > '0' + MAX_FACTOR || value[1] != '\0') {
        return 0;
    }
    return value[0] - '0';
}

int FactorFromDpi(double dpi)
{
    // Written as a negation so that NaN also ends up at 1.
    if (!(dpi > 0)) {
        return 1;
    }
    // Halves round up: 144 dpi is 1.5 and gives 2, 120 dpi is 1.25 and gives 1, and 480 dpi is cut
    // from 5 to 4.
    return std::clamp((int)std::lround(dpi / 96.0), 1, MAX_FACTOR);
}

double XftDpi(const std::string& resources)
{
    // The database is one "name:\tvalue" per line; the name may carry spaces before the colon.
    size_t start = 0;
    while (start < resources.size()) {
        size_t end = resources.find('\n', start);
        if (end == std::string::npos) {
            end = resources.size();
        }
        std::string line = resources.substr(start, end - start);
        // Moved on before the checks below, since each continue relies on it to reach the next
        // line.
        start = end + 1;
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string name = line.substr(0, colon);
        // For a name of blanks only, npos + 1 wraps to 0 and the whole name is erased.
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name != "Xft.dpi") {
            continue;
        }
        const char* value = line.c_str() + colon + 1;
        char* after = nullptr;
        double dpi = std::strtod(value, &after);
        // The first Xft.dpi line decides: if its value is no positive number the result is 0, and
        // later lines are not tried.
        return after != value && dpi > 0 ? dpi : 0;
    }
    return 0;
}

int ToLogical(int physical, int factor)
{
    // Division truncates toward zero, so a negative remainder needs one less: at factor 2, -1
    // gives -1 and -4 gives -2.
    int q = physical / factor;
    return (physical % factor != 0 && physical < 0) ? q - 1 : q;
}

Rect ToPhysical(const Rect& logical, int factor)
{
    return Rect{logical.x * factor, logical.y * factor, logical.width * factor, logical.height * factor};
}

void Replicate(const uint32_t* source, int stride, const Rect& area, int factor, uint32_t* target,
               int targetStride)
{
    if (area.width <= 0 || area.height <= 0) {
        return;
    }
    size_t rowBytes = (size_t)area.width * factor * 4;
    for (int y = area.y; y < area.y + area.height; ++y) {
        // The area's offset applies to both buffers, so they share one origin. At factor 2 with a
        // targetStride of 10, pixel (3, 1) starts at 1 * 2 * 10 + 3 * 2 = 26.
        const uint32_t* from = source + (size_t)y * stride + area.x;
        uint32_t* first = target + (size_t)y * factor * targetStride + (size_t)area.x * factor;
        // One physical row is widened pixel by pixel; the other rows of the block are copies
        // of it, which memcpy does far faster than widening again.
        uint32_t* to = first;
        for (int x = 0; x < area.width; ++x) {
            uint32_t pixel = from[x];
            for (int i = 0; i < factor; ++i) {
                *to++ = pixel;
            }
        }
        for (int i = 1; i < factor; ++i) {
            // memcpy needs rows that do not overlap, so targetStride must be at least area.width *
            // factor.
            std::memcpy(first + (size_t)i * targetStride, first, rowBytes);
        }
    }
}

Cursor ScaleCursor(const uint32_t* argb, int width, int height, int hotX, int hotY, int factor)
{
    Cursor cursor;
    cursor.width = width * factor;
    cursor.height = height * factor;
    cursor.hotX = hotX * factor;
    cursor.hotY = hotY * factor;
    cursor.pixels.resize((size_t)cursor.width * cursor.height);
    // The source rows are taken as tightly packed, width pixels apart.
    Replicate(argb, width, Rect{0, 0, width, height}, factor, cursor.pixels.data(), cursor.width);
    return cursor;
}

int ChooseFactor(bool wayland)
{
    if (int set = FactorFromSetting(std::getenv("ZANSO_SCALE"))) {
        return set;
    }
    if (wayland) {
        return 1;
    }
    NativeDensity density = NativeX11Density();
    double dpi = XftDpi(density.resources);
    // A screen 3840 pixels and 600 mm wide comes to about 163 dpi, hence factor 2. With no width
    // known either, dpi stays 0 and the factor is 1.
    if (dpi <= 0 && density.widthMm > 0) {
        dpi = density.widthPx * 25.4 / density.widthMm;
    }
    return FactorFromDpi(dpi);
}

}  // namespace backend::scale
