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
#include <thread>

namespace pngcodec {

namespace {

// Below this much raw image data one thread deflates faster than several start.
constexpr size_t BAND_BYTES = 1 << 20;
constexpr unsigned MAX_BANDS = 16;
constexpr size_t IDAT_CHUNK = 1 << 20;

void AppendToVector(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

struct Band {
    int firstRow = 0, endRow = 0;
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    size_t rawSize = 0;
    bool ok = false;
};

// Filters rows with "Up" (each byte minus the one above it), which turns the repeated rows of
// a tile map into runs of zeros, and deflates them raw; the last band finishes the stream.
void DeflateBand(const uint32_t* pixels, int width, size_t stride, bool last, Band* band)
{
    const size_t rowBytes = 1 + 3 * static_cast<size_t>(width);
    std::vector<uint8_t> raw(rowBytes * static_cast<size_t>(band->endRow - band->firstRow));
    uint8_t* at = raw.data();
    for (int y = band->firstRow; y < band->endRow; y++) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * stride;
        const uint32_t* above = y > 0 ? row - stride : nullptr;
        *at++ = 2;
        for (int x = 0; x < width; x++) {
            uint32_t p = row[x];
            uint32_t q = above != nullptr ? above[x] : 0;
            *at++ = static_cast<uint8_t>((p >> 16) - (q >> 16));
            *at++ = static_cast<uint8_t>((p >> 8) - (q >> 8));
            *at++ = static_cast<uint8_t>(p - q);
        }
    }
    band->rawSize = raw.size();
    band->adler = adler32(1, raw.data(), static_cast<uInt>(raw.size()));
    z_stream stream = {};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return;
    }
    band->deflated.resize(deflateBound(&stream, raw.size()) + 16);
    stream.next_in = raw.data();
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = band->deflated.data();
    stream.avail_out = static_cast<uInt>(band->deflated.size());
    int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    band->ok = last ? result == Z_STREAM_END : (result == Z_OK && stream.avail_in == 0);
    band->deflated.resize(stream.total_out);
    deflateEnd(&stream);
}

// The zlib stream of the whole image: header, the bands' deflate data, combined Adler-32.
bool ZlibStream(const uint32_t* pixels, int width, int height, size_t stride, std::vector<uint8_t>* out)
{
    const size_t rowBytes = 1 + 3 * static_cast<size_t>(width);
    const size_t total = rowBytes * static_cast<size_t>(height);
    unsigned threads = std::max(1u, std::min(MAX_BANDS, std::thread::hardware_concurrency()));
    unsigned count = static_cast<unsigned>(std::clamp<size_t>(total / BAND_BYTES, 1, threads));
    count = std::min<unsigned>(count, static_cast<unsigned>(height));
    std::vector<Band> bands(count);
    for (unsigned i = 0; i < count; i++) {
        bands[i].firstRow = static_cast<int>(static_cast<int64_t>(height) * i / count);
        bands[i].endRow = static_cast<int>(static_cast<int64_t>(height) * (i + 1) / count);
    }
    if (count == 1) {
        DeflateBand(pixels, width, stride, true, &bands[0]);
    } else {
        std::vector<std::thread> workers;
        for (unsigned i = 1; i < count; i++) {
            workers.emplace_back(DeflateBand, pixels, width, stride, i + 1 == count, &bands[i]);
        }
        DeflateBand(pixels, width, stride, false, &bands[0]);
        for (std::thread& worker : workers) {
            worker.join();
        }
    }
    // 0x78 0x01: a 32 KiB window, the fastest level; the header's check bits make it a
    // multiple of 31.
    out->assign({0x78, 0x01});
    uLong adler = 1;
    for (const Band& band : bands) {
        if (!band.ok) {
            return false;
        }
        out->insert(out->end(), band.deflated.begin(), band.deflated.end());
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.rawSize));
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(static_cast<uint8_t>(adler >> shift));
    }
    return true;
}

bool WriteWithIdat(const std::vector<uint8_t>& idat, int width, int height, std::vector<uint8_t>* out)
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
    for (size_t at = 0; at < idat.size(); at += IDAT_CHUNK) {
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), idat.data() + at,
                        std::min(IDAT_CHUNK, idat.size() - at));
    }
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool LibpngRows(const uint32_t* pixels, int width, int height, size_t stride, std::vector<uint8_t>* out)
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
    // The pixels go in as they are, blue first in memory with a fourth byte that libpng drops.
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < height; y++) {
        png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + static_cast<size_t>(y) * stride));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool SaneSize(int width, int height)
{
    return width > 0 && height > 0 && width <= PNG_USER_WIDTH_MAX && height <= PNG_USER_HEIGHT_MAX;
}

}  // namespace

bool Encode(const uint32_t* pixels, int width, int height, size_t stride, std::vector<uint8_t>* out)
{
    out->clear();
    std::vector<uint8_t> idat;
    if (!SaneSize(width, height) || !ZlibStream(pixels, width, height, stride, &idat) ||
        !WriteWithIdat(idat, width, height, out)) {
        out->clear();
        return false;
    }
    return true;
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
