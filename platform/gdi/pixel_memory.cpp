// Pixel memory for bitmaps. Frame-sized blocks are mapped straight from the kernel: they
// arrive as zeros without being written, and the pages a paint never touches (all of them,
// when its drawing is recorded and goes straight to the window) cost nothing to make or to
// give back. Small blocks come from the heap and are cleared by hand.
#include <sys/mman.h>

#include <cstdlib>

#include "platform/gdi/objects_internal.h"

namespace gdi {

namespace {

// Below this size clearing by hand is cheaper than a mapping's system calls.
constexpr size_t MAPPED_MIN_BLOCK = 64 * 1024;

size_t Rounded(size_t size) { return (size + 63) & ~size_t(63); }

}  // namespace

uint8_t* AllocatePixels(size_t size) {
    const size_t rounded = Rounded(size == 0 ? 1 : size);
    if (rounded >= MAPPED_MIN_BLOCK) {
        void* memory = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return memory == MAP_FAILED ? nullptr : static_cast<uint8_t*>(memory);
    }
    auto* memory = static_cast<uint8_t*>(std::aligned_alloc(64, rounded));
    if (memory != nullptr) std::memset(memory, 0, rounded);
    return memory;
}

void FreePixels(uint8_t* memory, size_t size) {
    if (memory == nullptr) return;
    const size_t rounded = Rounded(size == 0 ? 1 : size);
    if (rounded >= MAPPED_MIN_BLOCK)
        munmap(memory, rounded);
    else
        std::free(memory);
}

}  // namespace gdi
