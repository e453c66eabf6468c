// Pictures of the whole map as the map view paints it: at full size, and scaled down for
// thumbnails, both from the view's own renderer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// 0x00RRGGBB pixels, rows top-down, width pixels apart.
class MapPicture {
public:
    MapPicture() = default;
    ~MapPicture();
    MapPicture(const MapPicture&) = delete;
    MapPicture& operator=(const MapPicture&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    const uint32_t* Pixels() const { return pixels_; }

private:
    friend bool RenderFullMap(MapPicture* picture);
    friend bool RenderMapThumbnail(int longest, MapPicture* picture);
    int width_ = 0, height_ = 0;
    const uint32_t* pixels_ = nullptr;
    HBITMAP bitmap_ = nullptr;       // holds the pixels of a full-size picture
    std::vector<uint32_t> storage_;  // holds those of a thumbnail
};

// The size of the full picture: every cell's square and the view's margin around them.
void FullMapSize(int* width, int* height);

// The whole map at full size, pixel for pixel as the view paints it scrolled to its top
// left corner. False when the bitmap cannot be made.
bool RenderFullMap(MapPicture* picture);

// The whole map with its longer side scaled to longest pixels (never enlarged): each pixel is
// the average of the full-size pixels it covers, found without painting the full size.
bool RenderMapThumbnail(int longest, MapPicture* picture);
