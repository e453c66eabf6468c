// Surfaces as PNG pictures, through the same encoder as the program's map pictures.
#include "headless.h"
#include "png/png_codec.h"

namespace headless {

std::vector<uint8_t> EncodePng(const uint32_t* pixels, int width, int height, int stride)
{
    std::vector<uint8_t> png;
    pngcodec::Encode(pixels, width, height, static_cast<size_t>(stride), &png);
    return png;
}

}  // namespace headless
