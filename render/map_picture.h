// Pictures of the whole map as the map view paints it: at full size, and scaled down for
// thumbnails, both from the view's own renderer.
#pragma once

#include <cstdint>
#include <vector>

// The size of the full picture: every cell's square and the view's margin around them.
void FullMapSize(int* width, int* height);

// The whole map at full size as a PNG file's bytes, pixel for pixel as the view paints it
// scrolled to its top left corner. It is painted in bands of rows, each deflated on threads
// while the next is painted. False when a bitmap cannot be made or the encoder fails.
bool EncodeFullMap(std::vector<uint8_t>* png);

// The whole map with its longer side scaled to longest pixels, which must be less than the
// full picture's longer side, as a PNG file's bytes: each pixel is the average of the
// full-size pixels it covers, found without painting the full size.
bool EncodeMapThumbnail(int longest, std::vector<uint8_t>* png);
