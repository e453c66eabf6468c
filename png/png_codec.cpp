// PNG through libpng, with deflate spread over threads for large pictures: each band of rows
// is filtered and deflated on its own thread, every band but the last ending on a byte
// boundary with a sync flush, so the bands joined in order are one valid deflate stream;
// its Adler-32 is combined from the bands' own. libpng writes the signature, the header and
// every chunk with its checksum.
#include "png/png_codec.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace pngcodec {

namespace {

// Each band of a picture deflated on threads holds about this much raw image data at least:
// deflating it takes some hundred microseconds even at the fastest level, well above what
// starting a thread costs, so thumbnails are spread over threads as large pictures are.
constexpr size_t BAND_BYTES = 32 << 10;
constexpr unsigned MAX_BANDS = 16;
constexpr size_t IDAT_CHUNK = 1 << 20;

void AppendToVector(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// About this many bytes of filtered rows go to deflate at a time, so that a band never holds
// its whole raw image.
constexpr size_t FEED_BYTES = 64 << 10;

}  // namespace

struct BandedEncoder::Band {
    int firstRow = 0, count = 0;
    // deflateBound's worst case is reserved without being touched; only what deflate writes
    // is ever paged in.
    std::unique_ptr<uint8_t[]> deflated;
    size_t deflatedSize = 0;
    uLong adler = 1;
    size_t rawSize = 0;
    bool ok = false;
    std::thread worker;
};

namespace {

// Filters one row with "Up" (each byte minus the one above it), which turns the repeated rows
// of a tile map into runs of zeros.
void FilterRow(const uint32_t* row, const uint32_t* above, int width, uint8_t* at)
{
    *at++ = 2;
    for (int x = 0; x < width; x++) {
        uint32_t p = row[x];
        uint32_t q = above != nullptr ? above[x] : 0;
        *at++ = static_cast<uint8_t>((p >> 16) - (q >> 16));
        *at++ = static_cast<uint8_t>((p >> 8) - (q >> 8));
        *at++ = static_cast<uint8_t>(p - q);
    }
}

// Filters and deflates a band's rows raw, a few rows at a time; the last band finishes the
// stream, the others end on a byte boundary.
void DeflateBand(const uint32_t* rows, const uint32_t* above, size_t stride, int width, bool last,
                 BandedEncoder::Band* band)
{
    const size_t rowBytes = 1 + 3 * static_cast<size_t>(width);
    const int rowsPerFeed = static_cast<int>(std::max<size_t>(1, FEED_BYTES / rowBytes));
    band->rawSize = rowBytes * static_cast<size_t>(band->count);
    z_stream stream = {};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return;
    }
    const size_t capacity = deflateBound(&stream, band->rawSize) + 16;
    band->deflated.reset(new uint8_t[capacity]);
    stream.next_out = band->deflated.get();
    stream.avail_out = static_cast<uInt>(capacity);
    std::vector<uint8_t> raw(rowBytes * static_cast<size_t>(rowsPerFeed));
    int result = Z_OK;
    for (int y = 0; y < band->count && result == Z_OK;) {
        const int end = std::min(band->count, y + rowsPerFeed);
        uint8_t* at = raw.data();
        for (; y < end; y++, at += rowBytes) {
            const uint32_t* row = rows + static_cast<size_t>(y) * stride;
            FilterRow(row, y > 0 ? row - stride : above, width, at);
        }
        const size_t fed = static_cast<size_t>(at - raw.data());
        band->adler = adler32(band->adler, raw.data(), static_cast<uInt>(fed));
        stream.next_in = raw.data();
        stream.avail_in = static_cast<uInt>(fed);
        int flush = y < band->count ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        result = deflate(&stream, flush);
        if (result == Z_STREAM_END && flush == Z_FINISH) {
            band->ok = true;
        } else if (result == Z_OK && flush == Z_SYNC_FLUSH) {
            band->ok = stream.avail_in == 0;
        }
    }
    band->deflatedSize = stream.total_out;
    deflateEnd(&stream);
}

// Writes the header of an 8-bit RGB picture into *out, then lets `body` write what follows it.
// libpng reports errors by jumping back here, so `body` must hold nothing that needs a
// destructor.
template <class Body>
bool WritePng(int width, int height, std::vector<uint8_t>* out, Body body)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, AppendToVector, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    body(png);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WriteWithIdat(const std::vector<uint8_t>& idat, int width, int height, std::vector<uint8_t>* out)
{
    return WritePng(width, height, out, [&](png_structp png) {
        for (size_t at = 0; at < idat.size(); at += IDAT_CHUNK) {
            png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), idat.data() + at,
                            std::min(IDAT_CHUNK, idat.size() - at));
        }
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    });
}

bool LibpngRows(const uint32_t* pixels, int width, int height, size_t stride, std::vector<uint8_t>* out)
{
    return WritePng(width, height, out, [&](png_structp png) {
        // The pixels go in as they are, blue first in memory with a fourth byte that libpng drops.
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
        for (int y = 0; y < height; y++) {
            png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + static_cast<size_t>(y) * stride));
        }
        png_write_end(png, nullptr);
    });
}

bool SaneSize(int width, int height)
{
    return width > 0 && height > 0 && width <= PNG_USER_WIDTH_MAX && height <= PNG_USER_HEIGHT_MAX;
}

}  // namespace

BandedEncoder::BandedEncoder(int width, int height) : width_(width), height_(height)
{
    const size_t rowBytes = 1 + 3 * static_cast<size_t>(std::max(width, 0));
    threaded_ = rowBytes * static_cast<size_t>(std::max(height, 0)) >= BAND_BYTES;
}

BandedEncoder::~BandedEncoder()
{
    for (std::unique_ptr<Band>& band : bands_) {
        if (band->worker.joinable()) {
            band->worker.join();
        }
    }
}

int BandedEncoder::Start(const uint32_t* rows, int count, size_t stride)
{
    auto band = std::make_unique<Band>();
    band->firstRow = nextRow_;
    band->count = count;
    const int ticket = static_cast<int>(bands_.size());
    if (count <= 0 || nextRow_ + count > height_ || width_ <= 0) {
        broken_ = true;
        bands_.push_back(std::move(band));
        return ticket;
    }
    const bool last = nextRow_ + count == height_;
    // The row above the band goes with it, since the caller may reuse that row's memory.
    std::vector<uint32_t>* above = &aboveRows_.emplace_back(lastRow_);
    lastRow_.assign(rows + static_cast<size_t>(count - 1) * stride,
                    rows + static_cast<size_t>(count - 1) * stride + width_);
    nextRow_ += count;
    Band* target = band.get();
    const uint32_t* aboveRow = above->empty() ? nullptr : above->data();
    if (threaded_) {
        band->worker = std::thread(DeflateBand, rows, aboveRow, stride, width_, last, target);
    } else {
        DeflateBand(rows, aboveRow, stride, width_, last, target);
    }
    bands_.push_back(std::move(band));
    return ticket;
}

void BandedEncoder::Wait(int ticket)
{
    if (ticket >= 0 && ticket < static_cast<int>(bands_.size()) && bands_[ticket]->worker.joinable()) {
        bands_[ticket]->worker.join();
    }
}

namespace {

// Joins the deflated bands, top to bottom, into one zlib stream and a PNG around it.
bool Assemble(const std::vector<std::unique_ptr<BandedEncoder::Band>>& bands, int width, int height,
              std::vector<uint8_t>* out)
{
    // 0x78 0x01: a 32 KiB window, the fastest level; the header's check bits make it a
    // multiple of 31.
    std::vector<uint8_t> idat = {0x78, 0x01};
    uLong adler = 1;
    for (const std::unique_ptr<BandedEncoder::Band>& band : bands) {
        if (!band->ok) {
            return false;
        }
        idat.insert(idat.end(), band->deflated.get(), band->deflated.get() + band->deflatedSize);
        adler = adler32_combine(adler, band->adler, static_cast<z_off_t>(band->rawSize));
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        idat.push_back(static_cast<uint8_t>(adler >> shift));
    }
    if (!WriteWithIdat(idat, width, height, out)) {
        out->clear();
        return false;
    }
    return true;
}

}  // namespace

bool BandedEncoder::Finish(std::vector<uint8_t>* out)
{
    out->clear();
    for (int i = 0; i < static_cast<int>(bands_.size()); i++) {
        Wait(i);
    }
    if (broken_ || nextRow_ != height_ || !SaneSize(width_, height_)) {
        return false;
    }
    return Assemble(bands_, width_, height_, out);
}

ParallelEncoder::ParallelEncoder(int width, int height, int bands) : width_(width), height_(height)
{
    const int count = std::clamp(bands, 1, std::max(height, 1));
    for (int i = 0; i < count; i++) {
        bands_.push_back(std::make_unique<BandedEncoder::Band>());
        bands_.back()->firstRow = static_cast<int>(int64_t{height} * i / count);
        bands_.back()->count = static_cast<int>(int64_t{height} * (i + 1) / count) - bands_.back()->firstRow;
    }
}

ParallelEncoder::~ParallelEncoder() = default;

int ParallelEncoder::First(int band) const
{
    return band < Bands() ? bands_[band]->firstRow : height_;
}

void ParallelEncoder::Deflate(int band, const uint32_t* rows, const uint32_t* above, size_t stride)
{
    if (band >= 0 && band < Bands() && width_ > 0 && bands_[band]->count > 0) {
        DeflateBand(rows, above, stride, width_, band == Bands() - 1, bands_[band].get());
    }
}

bool ParallelEncoder::Finish(std::vector<uint8_t>* out)
{
    out->clear();
    return SaneSize(width_, height_) && Assemble(bands_, width_, height_, out);
}

bool Encode(const uint32_t* pixels, int width, int height, size_t stride, std::vector<uint8_t>* out)
{
    out->clear();
    if (!SaneSize(width, height)) {
        return false;
    }
    BandedEncoder encoder(width, height);
    const size_t rowBytes = 1 + 3 * static_cast<size_t>(width);
    const size_t total = rowBytes * static_cast<size_t>(height);
    unsigned threads = std::max(1u, std::min(MAX_BANDS, std::thread::hardware_concurrency()));
    int count = static_cast<int>(std::clamp<size_t>(total / BAND_BYTES, 1, threads));
    count = std::min(count, height);
    for (int i = 0; i < count; i++) {
        int first = static_cast<int>(static_cast<int64_t>(height) * i / count);
        int end = static_cast<int>(static_cast<int64_t>(height) * (i + 1) / count);
        encoder.Start(pixels + static_cast<size_t>(first) * stride, end - first, stride);
    }
    return encoder.Finish(out);
}

bool EncodeWithLibpngDefaults(const uint32_t* pixels, int width, int height, size_t stride,
                              std::vector<uint8_t>* out)
{
    out->clear();
    if (!SaneSize(width, height) || !LibpngRows(pixels, width, height, stride, out)) {
        out->clear();
        return false;
    }
    return true;
}

bool Decode(const uint8_t* data, size_t size, std::vector<uint32_t>* pixels, int* width, int* height)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        return false;
    }
    // BGRA in memory is 0xAARRGGBB as a little-endian word; the alpha byte is cleared after.
    image.format = PNG_FORMAT_BGRA;
    pixels->assign(static_cast<size_t>(image.width) * image.height, 0);
    if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
        png_image_free(&image);
        pixels->clear();
        return false;
    }
    for (uint32_t& p : *pixels) {
        p &= 0x00FFFFFF;
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return true;
}

bool SaveFile(const std::string& path, const uint32_t* pixels, int width, int height, size_t stride)
{
    std::vector<uint8_t> png;
    if (!Encode(pixels, width, height, stride, &png)) {
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace pngcodec
