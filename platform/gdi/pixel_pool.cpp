// Pixel memory for bitmaps. Frame-sized blocks are kept after use and cleared on a thread of
// their own, so that a paint which makes and deletes its off-screen bitmap gets zeroed memory
// without page faults and without clearing six megabytes on the way.
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/gdi/objects_internal.h"

namespace gdi {

namespace {

// Blocks below this size come and go cheaply; only frame-sized blocks are worth keeping.
constexpr size_t POOL_MIN_BLOCK = 64 * 1024;
constexpr size_t POOL_MAX_BYTES = size_t(256) << 20;
// Two blocks of a size let one be cleared while the other is in use; the third covers a
// paint that holds two bitmaps of one size at once.
constexpr int BLOCKS_PER_SIZE = 3;

struct Block {
    uint8_t* memory;
    size_t size;
    bool probablyClear = false;  // checked before it is cleared: reading is cheaper than writing
};

bool AllZero(const uint8_t* p, size_t size) {
    // Blocks are 64-byte multiples and aligned; eight words at a time keep the loop short.
    const auto* w = reinterpret_cast<const uint64_t*>(p);
    for (size_t i = 0; i < size / 8; i += 8)
        if ((w[i] | w[i + 1] | w[i + 2] | w[i + 3] | w[i + 4] | w[i + 5] | w[i + 6] | w[i + 7]) != 0) return false;
    return true;
}

struct Pool {
    std::mutex lock;
    std::condition_variable cleared;
    std::condition_variable work;
    std::vector<Block> ready;     // all zero
    std::deque<Block> dirty;      // waiting for the clearing thread
    std::vector<size_t> inUse;    // sizes of pooled blocks handed out
    size_t clearing = 0;          // size of the block being cleared, 0 when none
    bool threadStarted = false;

    size_t BlocksOfSize(size_t size) const {
        size_t n = clearing == size ? 1 : 0;
        for (const Block& b : ready) n += b.size == size;
        for (const Block& b : dirty) n += b.size == size;
        for (size_t s : inUse) n += s == size;
        return n;
    }
    size_t Bytes() const {
        size_t n = clearing;
        for (const Block& b : ready) n += b.size;
        for (const Block& b : dirty) n += b.size;
        return n;
    }

    void Clearer() {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            work.wait(held, [&] { return !dirty.empty(); });
            const Block b = dirty.front();
            dirty.pop_front();
            clearing = b.size;
            held.unlock();
            if (!b.probablyClear || !AllZero(b.memory, b.size)) std::memset(b.memory, 0, b.size);
            held.lock();
            clearing = 0;
            ready.push_back({b.memory, b.size});
            cleared.notify_all();
        }
    }
};

// Never destroyed: the clearing thread may still run while the process exits.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

size_t Rounded(size_t size) { return (size + 63) & ~size_t(63); }

uint8_t* Fresh(size_t rounded) {
    auto* memory = static_cast<uint8_t*>(std::aligned_alloc(64, rounded));
    if (memory != nullptr) std::memset(memory, 0, rounded);
    return memory;
}

}  // namespace

uint8_t* AllocatePixels(size_t size) {
    const size_t rounded = Rounded(size == 0 ? 1 : size);
    if (rounded < POOL_MIN_BLOCK || rounded > POOL_MAX_BYTES) return Fresh(rounded);
    Pool& pool = ThePool();
    std::unique_lock<std::mutex> held(pool.lock);
    for (;;) {
        for (size_t i = 0; i < pool.ready.size(); i++) {
            if (pool.ready[i].size != rounded) continue;
            uint8_t* memory = pool.ready[i].memory;
            pool.ready.erase(pool.ready.begin() + static_cast<ptrdiff_t>(i));
            pool.inUse.push_back(rounded);
            return memory;
        }
        const bool pending = pool.clearing == rounded ||
                             std::any_of(pool.dirty.begin(), pool.dirty.end(), [&](const Block& b) { return b.size == rounded; });
        if (!pending || pool.BlocksOfSize(rounded) < BLOCKS_PER_SIZE) break;
        pool.cleared.wait(held);
    }
    pool.inUse.push_back(rounded);
    held.unlock();
    uint8_t* memory = Fresh(rounded);
    if (memory == nullptr) {
        held.lock();
        pool.inUse.erase(std::find(pool.inUse.begin(), pool.inUse.end(), rounded));
    }
    return memory;
}

void FreePixels(uint8_t* memory, size_t size, FreedAs state) {
    if (memory == nullptr) return;
    const size_t rounded = Rounded(size == 0 ? 1 : size);
    if (rounded < POOL_MIN_BLOCK || rounded > POOL_MAX_BYTES) {
        std::free(memory);
        return;
    }
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> held(pool.lock);
    auto used = std::find(pool.inUse.begin(), pool.inUse.end(), rounded);
    if (used != pool.inUse.end()) pool.inUse.erase(used);
    // The oldest cleared blocks give way when the pool grows too large.
    while (!pool.ready.empty() && pool.Bytes() + rounded > POOL_MAX_BYTES) {
        std::free(pool.ready.front().memory);
        pool.ready.erase(pool.ready.begin());
    }
    if (pool.Bytes() + rounded > POOL_MAX_BYTES || pool.BlocksOfSize(rounded) >= BLOCKS_PER_SIZE) {
        std::free(memory);
        return;
    }
    if (state == FreedAs::Clear) {
        pool.ready.push_back({memory, rounded});
        pool.cleared.notify_all();
        return;
    }
    pool.dirty.push_back({memory, rounded, state == FreedAs::ProbablyClear});
    if (!pool.threadStarted) {
        pool.threadStarted = true;
        std::thread([&pool] { pool.Clearer(); }).detach();
    }
    pool.work.notify_one();
}

}  // namespace gdi
