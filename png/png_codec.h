// PNG pictures of 0x00RRGGBB pixels, through libpng: the program's own encoder, which
// deflates bands of rows on several threads at once, libpng's encoder at its default
// settings, and a decoder that reads any PNG back into the same pixel layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pngcodec {

// Encodes width x height pixels (rows top-down, stride pixels apart) as an 8-bit RGB PNG.
// Large pictures are cut into bands of rows that are deflated on threads of their own and
// joined into one zlib stream, so standard decoders read one ordinary image. Returns false,
// with out empty, when libpng or zlib refuse (for example a zero size).
bool Encode(const uint32_t* pixels, int width, int height, size_t stride, std::vector<uint8_t>* out);

// The same picture through libpng's own row writer at its default settings, on one thread.
bool EncodeWithLibpngDefaults(const uint32_t* pixels, int width, int height, size_t stride,
                              std::vector<uint8_t>* out);

// Reads a PNG of any colour type back into 0x00RRGGBB pixels, rows top-down; false when the
// data is no valid PNG.
bool Decode(const uint8_t* data, size_t size, std::vector<uint32_t>* pixels, int* width, int* height);

// Encodes and writes a file with the C library, for pictures that tests keep to look at.
bool SaveFile(const std::string& path, const uint32_t* pixels, int width, int height, size_t stride);

}  // namespace pngcodec
