// Pixel memory for bitmaps. Frame-sized blocks are mapped straight from the kernel: they
// arrive as zeros without being written, and the pages a paint never touches (all of them,
// when its drawing is recorded and goes straight to the window) cost nothing to make or to
// give back. Small blocks come from the heap and are cleared by hand.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <vector>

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

namespace {

// Bits of an entry of /proc/self/pagemap.
constexpr uint64_t PAGE_PRESENT = uint64_t(1) << 63;
constexpr uint64_t PAGE_SWAPPED = uint64_t(1) << 62;

int PageMap()
{
    static const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    return fd;
}

}  // namespace

bool NeverWritten(const uint8_t* memory, size_t size)
{
    const size_t rounded = Rounded(size == 0 ? 1 : size);
    if (memory == nullptr || rounded < MAPPED_MIN_BLOCK || PageMap() < 0) {
        return false;
    }
    // A page of a private anonymous mapping that has never been written has no page behind
    // it, neither in memory nor in swap; one that has been read may have the shared page of
    // zeros, which counts as written here, and so does anything the kernel cannot say.
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) {
        return false;
    }
    const uintptr_t first = reinterpret_cast<uintptr_t>(memory) / static_cast<uintptr_t>(pageSize);
    const uintptr_t end =
        (reinterpret_cast<uintptr_t>(memory) + rounded + static_cast<uintptr_t>(pageSize) - 1) /
        static_cast<uintptr_t>(pageSize);
    thread_local std::vector<uint64_t> entries;
    entries.resize(end - first);
    const size_t bytes = entries.size() * sizeof(uint64_t);
    const ssize_t got = pread(PageMap(), entries.data(), bytes, static_cast<off_t>(first * sizeof(uint64_t)));
    if (got != static_cast<ssize_t>(bytes)) {
        return false;
    }
    for (uint64_t entry : entries) {
        if (entry & (PAGE_PRESENT | PAGE_SWAPPED)) {
            return false;
        }
    }
    return true;
}

namespace {

constexpr size_t HUGE_PAGE = size_t(2) << 20;

}  // namespace

FramePixels::FramePixels(size_t count)
{
    if (count == 0) {
        return;
    }
    const size_t bytes = count * sizeof(uint32_t);
    if (bytes >= HUGE_PAGE) {
        // A mapping a huge page longer than asked for, cut to start and end on huge-page
        // boundaries so that all of it can be backed by them.
        const size_t length = (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
        void* raw =
            mmap(nullptr, length + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw != MAP_FAILED) {
            const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
            const uintptr_t aligned = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
            if (aligned > start) {
                munmap(raw, aligned - start);
            }
            const size_t tail = (start + length + HUGE_PAGE) - (aligned + length);
            if (tail > 0) {
                munmap(reinterpret_cast<void*>(aligned + length), tail);
            }
            // Only advice: without huge pages the memory works all the same.
            madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
            pixels_ = reinterpret_cast<uint32_t*>(aligned);
            count_ = count;
            mapped_ = length;
            return;
        }
    }
    pixels_ = reinterpret_cast<uint32_t*>(AllocatePixels(bytes));
    if (pixels_ == nullptr) {
        throw std::bad_alloc();
    }
    count_ = count;
}

FramePixels::~FramePixels()
{
    Release();
}

FramePixels::FramePixels(FramePixels&& other) noexcept
    : pixels_(other.pixels_), count_(other.count_), mapped_(other.mapped_)
{
    other.pixels_ = nullptr;
    other.count_ = 0;
    other.mapped_ = 0;
}

FramePixels& FramePixels::operator=(FramePixels&& other) noexcept
{
    if (this != &other) {
        Release();
        pixels_ = other.pixels_;
        count_ = other.count_;
        mapped_ = other.mapped_;
        other.pixels_ = nullptr;
        other.count_ = 0;
        other.mapped_ = 0;
    }
    return *this;
}

void FramePixels::Release()
{
    if (pixels_ == nullptr) {
        return;
    }
    if (mapped_ > 0) {
        munmap(pixels_, mapped_);
    } else {
        FreePixels(reinterpret_cast<uint8_t*>(pixels_), count_ * sizeof(uint32_t));
    }
    pixels_ = nullptr;
    count_ = 0;
    mapped_ = 0;
}

}  // namespace gdi
