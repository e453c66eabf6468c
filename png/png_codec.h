// PNG pictures of 0x00RRGGBB pixels, through libpng: the program's own encoder, which
// deflates bands of rows on several threads at once, libpng's encoder at its default
// settings, and a decoder that reads any PNG back into the same pixel layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pngcodec {

// Encodes width x height pixels (rows top-down, stride pixels apart) as an 8-bit RGB PNG.
// Large pictures are cut into bands of rows that are deflated on threads of their own and
// joined into one zlib stream, so standard decoders read one ordinary image. Returns false,
// with out empty, when libpng or zlib refuse (for example a zero size).
bool Encode(const uint32_t* pixels, int width, int height, size_t stride, std::vector<uint8_t>* out);

// Encodes a picture handed over in bands of rows, top to bottom, so that a caller can make the
// next band while the ones before it are deflated. Large pictures deflate each band on a
// thread of its own; small ones deflate it at once.
class BandedEncoder {
public:
    BandedEncoder(int width, int height);
    ~BandedEncoder();
    BandedEncoder(const BandedEncoder&) = delete;
    BandedEncoder& operator=(const BandedEncoder&) = delete;

    // Starts on the next count rows (stride pixels apart) and returns a ticket for Wait. The
    // rows must stay as they are until Wait for that ticket or Finish has returned.
    int Start(const uint32_t* rows, int count, size_t stride);
    // Returns once the band of the ticket is deflated and its rows are no longer read.
    void Wait(int ticket);
    // Waits for every band and assembles the PNG; false, with out empty, when the bands did
    // not make up the height or libpng or zlib refused.
    bool Finish(std::vector<uint8_t>* out);

    struct Band;

private:
    int width_, height_;
    int nextRow_ = 0;
    bool threaded_ = false;
    bool broken_ = false;
    std::vector<std::unique_ptr<Band>> bands_;
    std::vector<uint32_t> lastRow_;
    std::vector<std::vector<uint32_t>> aboveRows_;
};

// Encodes a picture cut into a fixed number of bands of rows that callers deflate on threads
// of their own, in any order and all at once: band i holds the rows from First(i) up to
// First(i + 1).
class ParallelEncoder {
public:
    ParallelEncoder(int width, int height, int bands);
    ~ParallelEncoder();
    ParallelEncoder(const ParallelEncoder&) = delete;
    ParallelEncoder& operator=(const ParallelEncoder&) = delete;

    int Bands() const { return static_cast<int>(bands_.size()); }
    int First(int band) const;
    // Filters and deflates the band's rows, stride pixels apart; above is the row just above
    // the band, nullptr for the first. Each band once, from any thread.
    void Deflate(int band, const uint32_t* rows, const uint32_t* above, size_t stride);
    // Once every band is deflated, assembles the PNG; false, with out empty, when a band is
    // missing or failed, or libpng refused.
    bool Finish(std::vector<uint8_t>* out);

private:
    int width_, height_;
    std::vector<std::unique_ptr<BandedEncoder::Band>> bands_;
};

// The same picture through libpng's own row writer at its default settings, on one thread.
bool EncodeWithLibpngDefaults(const uint32_t* pixels, int width, int height, size_t stride,
                              std::vector<uint8_t>* out);

// Reads a PNG of any colour type back into 0x00RRGGBB pixels, rows top-down; false when the
// data is no valid PNG.
bool Decode(const uint8_t* data, size_t size, std::vector<uint32_t>* pixels, int* width, int* height);

// Encodes and writes a file with the C library, for pictures that tests keep to look at.
bool SaveFile(const std::string& path, const uint32_t* pixels, int width, int height, size_t stride);

}  // namespace pngcodec
