// The PNG encoder's output read back by libpng's decoder, pixel for pixel, for pictures small
// enough for one band and large enough for many, and the refusals of both directions.
#include "png/png_codec.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Repeating tiles with a little noise, like a map, so bands and their joins carry both runs
// and literals.
std::vector<uint32_t> Picture(int width, int height, size_t stride)
{
    std::vector<uint32_t> pixels(stride * static_cast<size_t>(height), 0xDEADBE);
    uint32_t noise = 12345;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            noise = noise * 1103515245u + 12345u;
            uint32_t tile = ((x / 16 + y / 16) % 3) * 0x404040u;
            pixels[static_cast<size_t>(y) * stride + x] =
                (x % 16 == 0 || y % 16 == 0) ? 0x646400 : tile ^ ((noise >> 16) & 0x0F0F0F);
        }
    }
    return pixels;
}

std::vector<uint32_t> Packed(const std::vector<uint32_t>& pixels, int width, int height, size_t stride)
{
    std::vector<uint32_t> packed;
    for (int y = 0; y < height; y++) {
        packed.insert(packed.end(), pixels.begin() + static_cast<ptrdiff_t>(y * stride),
                      pixels.begin() + static_cast<ptrdiff_t>(y * stride + width));
    }
    return packed;
}

struct Size {
    int width, height;
    size_t stride;
};

TEST(PngCodec, BothEncodersDecodeBackPixelForPixel)
{
    // One pixel, odd widths with padding, one tall column, and pictures of several bands.
    const Size sizes[] = {{1, 1, 1},       {3, 5, 7},          {1, 3000, 1},
                          {641, 480, 700}, {2000, 1500, 2000}, {6406, 600, 6406}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        std::vector<uint32_t> pixels = Picture(size.width, size.height, size.stride);
        std::vector<uint32_t> expected = Packed(pixels, size.width, size.height, size.stride);
        for (bool banded : {true, false}) {
            std::vector<uint8_t> png;
            ASSERT_TRUE(banded ? pngcodec::Encode(pixels.data(), size.width, size.height, size.stride, &png)
                               : pngcodec::EncodeWithLibpngDefaults(pixels.data(), size.width, size.height,
                                                                    size.stride, &png));
            std::vector<uint32_t> decoded;
            int width = 0, height = 0;
            ASSERT_TRUE(pngcodec::Decode(png.data(), png.size(), &decoded, &width, &height));
            EXPECT_EQ(width, size.width);
            EXPECT_EQ(height, size.height);
            EXPECT_TRUE(decoded == expected);
        }
    }
}

TEST(PngCodec, DamagedDataAndEmptyPicturesAreRefused)
{
    std::vector<uint32_t> pixels = Picture(300, 300, 300);
    std::vector<uint8_t> png;
    ASSERT_TRUE(pngcodec::Encode(pixels.data(), 300, 300, 300, &png));
    std::vector<uint32_t> decoded;
    int width = 0, height = 0;
    std::vector<uint8_t> cut(png.begin(), png.begin() + static_cast<ptrdiff_t>(png.size() / 2));
    EXPECT_FALSE(pngcodec::Decode(cut.data(), cut.size(), &decoded, &width, &height));
    std::vector<uint8_t> flipped = png;
    flipped[png.size() / 2] ^= 0x40;  // inside the image data: a chunk checksum no longer holds
    EXPECT_FALSE(pngcodec::Decode(flipped.data(), flipped.size(), &decoded, &width, &height));
    const uint8_t text[] = "not a picture";
    EXPECT_FALSE(pngcodec::Decode(text, sizeof(text), &decoded, &width, &height));

    EXPECT_FALSE(pngcodec::Encode(pixels.data(), 0, 10, 10, &png));
    EXPECT_TRUE(png.empty());
    EXPECT_FALSE(pngcodec::Encode(pixels.data(), 10, 0, 10, &png));
}

}  // namespace
