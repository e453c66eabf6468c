// Pixel memory for bitmaps and window frames. Frame-sized blocks are mapped straight from the
// kernel: they arrive as zeros without being written, so a bitmap made for one paint costs no
// clearing pass of its own. Small blocks come from the heap and are cleared by hand.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/gdi/object_types_internal.h"

namespace gdi {

namespace {

// Below this size clearing by hand is cheaper than a mapping's system calls.
constexpr size_t MAPPED_MIN_BLOCK = 64 * 1024;

size_t Rounded(size_t size)
{
    return (size + 63) & ~size_t(63);
}

}  // namespace

uint8_t* AllocatePixels(size_t size)
{
    const size_t rounded = Rounded(size == 0 ? 1 : size);
    if (rounded >= MAPPED_MIN_BLOCK) {
        void* memory = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return memory == MAP_FAILED ? nullptr : static_cast<uint8_t*>(memory);
    }
    auto* memory = static_cast<uint8_t*>(std::aligned_alloc(64, rounded));
    if (memory != nullptr) {
        std::memset(memory, 0, rounded);
    }
    return memory;
}

void FreePixels(uint8_t* memory, size_t size)
{
    if (memory == nullptr) {
        return;
    }
    const size_t rounded = Rounded(size == 0 ? 1 : size);
    if (rounded >= MAPPED_MIN_BLOCK) {
        munmap(memory, rounded);
    } else {
        std::free(memory);
    }
}

FramePixels::FramePixels(size_t count)
{
    if (count == 0) {
        return;
    }
    pixels_ = reinterpret_cast<uint32_t*>(AllocatePixels(count * sizeof(uint32_t)));
    if (pixels_ == nullptr) {
        throw std::bad_alloc();
    }
    count_ = count;
}

FramePixels::~FramePixels()
{
    Release();
}

FramePixels::FramePixels(FramePixels&& other) noexcept : pixels_(other.pixels_), count_(other.count_)
{
    other.pixels_ = nullptr;
    other.count_ = 0;
}

FramePixels& FramePixels::operator=(FramePixels&& other) noexcept
{
    if (this != &other) {
        Release();
        pixels_ = other.pixels_;
        count_ = other.count_;
        other.pixels_ = nullptr;
        other.count_ = 0;
    }
    return *this;
}

void FramePixels::Release()
{
    FreePixels(reinterpret_cast<uint8_t*>(pixels_), count_ * sizeof(uint32_t));
    pixels_ = nullptr;
    count_ = 0;
}

}  // namespace gdi
