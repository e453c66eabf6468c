// Pixel memory for bitmaps and window frames. Frame-sized blocks are mapped straight from the
// kernel, and the last few given back are kept for a block of the same size: a program that
// makes a bitmap for every paint, as double-buffered painting does, then clears memory it
// already has instead of taking every page from the kernel again, which costs several times
// as much. Small blocks come from the heap and are cleared by hand.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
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

// Mapped blocks given back and kept for reuse, newest last, with their sizes: a few frames'
// worth at most, so that a window resized many times does not hold memory of old sizes.
constexpr int KEPT_BLOCKS = 4;
constexpr size_t KEPT_BYTES = size_t(64) << 20;

struct KeptBlocks {
    std::mutex lock;
    void* memory[KEPT_BLOCKS] = {};
    size_t size[KEPT_BLOCKS] = {};
    int count = 0;
    size_t bytes = 0;

    // A kept block of exactly this size, taken out of the list; null when there is none.
    void* Take(size_t rounded)
    {
        std::lock_guard<std::mutex> hold(lock);
        for (int i = count; i-- > 0;) {
            if (size[i] == rounded) {
                void* m = memory[i];
                Remove(i);
                return m;
            }
        }
        return nullptr;
    }
    // Keeps a block, giving the oldest back to the kernel while there are too many.
    void Keep(void* m, size_t rounded)
    {
        std::lock_guard<std::mutex> hold(lock);
        while (count > 0 && (count == KEPT_BLOCKS || bytes + rounded > KEPT_BYTES)) {
            munmap(memory[0], size[0]);
            Remove(0);
        }
        if (rounded > KEPT_BYTES) {
            munmap(m, rounded);
            return;
        }
        memory[count] = m;
        size[count] = rounded;
        count++;
        bytes += rounded;
    }
    void Remove(int i)
    {
        bytes -= size[i];
        for (int k = i; k + 1 < count; k++) {
            memory[k] = memory[k + 1];
            size[k] = size[k + 1];
        }
        count--;
    }
};

// Never destroyed: a bitmap may be given back by a static destructor at exit.
KeptBlocks& Kept()
{
    static KeptBlocks* kept = new KeptBlocks;
    return *kept;
}

}  // namespace

uint8_t* AllocatePixels(size_t size, bool zeroed)
{
    const size_t rounded = Rounded(size == 0 ? 1 : size);
    if (rounded >= MAPPED_MIN_BLOCK) {
        if (void* reused = Kept().Take(rounded)) {
            if (zeroed) {
                std::memset(reused, 0, rounded);
            }
            return static_cast<uint8_t*>(reused);
        }
        void* memory = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return memory == MAP_FAILED ? nullptr : static_cast<uint8_t*>(memory);
    }
    auto* memory = static_cast<uint8_t*>(std::aligned_alloc(64, rounded));
    if (memory != nullptr && zeroed) {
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
        Kept().Keep(memory, rounded);
    } else {
        std::free(memory);
    }
}

FramePixels::FramePixels(size_t count, Contents contents)
{
    if (count == 0) {
        return;
    }
    pixels_ =
        reinterpret_cast<uint32_t*>(AllocatePixels(count * sizeof(uint32_t), contents == Contents::Zeroed));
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
