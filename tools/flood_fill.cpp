// The scanline flood fill on a compact copy of the map in use, driven by an explicit stack of
// seeds that grows in fixed steps. Rows are examined 64 cells at a time as bit masks of the
// cells that still hold the old value, which finds the ends of a run and the first cell of
// every stretch above and below it without looking at the cells one by one.
#include "tools/flood_fill.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tools/fill_heap.h"

namespace {

struct Seed {
    int32_t column;
    int32_t row;
};

// Exists only while a fill runs.
struct SeedStackState {
    Seed* seeds = nullptr;
    int top = 0;  // number of seeds held
    int capacity = 0;
};

SeedStackState SeedStack;

struct Run {
    int first;
    int last;
};

// The rows being filled and where they end, so that no wide read leaves the buffer.
struct FillArea {
    ChipNumber* buffer;
    const ChipNumber* end;
    int width;
    int height;
};

uint64_t LowBits(int count)
{
    return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
}

// Bit i is set when cells[i] holds old, for i below count (at most 64).
uint64_t OldBits(const ChipNumber* cells, int count, const ChipNumber* end, ChipNumber old)
{
    uint64_t bits = 0;
    int i = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(old));
    for (; i < count && end - cells >= i + 16; i += 16) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + i));
        uint64_t equal = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
        bits |= equal << i;
    }
#endif
    for (; i < count; i++) {
        bits |= uint64_t{cells[i] == old} << i;
    }
    return bits & LowBits(count);
}

int LowestBit(uint64_t bits)
{
    return __builtin_ctzll(bits);
}

int HighestBit(uint64_t bits)
{
    return 63 - __builtin_clzll(bits);
}

// Fills the run of old cells through (x, y) and gives its first and last column; a seed
// cell that no longer holds old gives the empty run (x + 1, x).
Run FillRun(const FillArea& area, int x, int y, ChipNumber old, ChipNumber value)
{
    ChipNumber* row = area.buffer + static_cast<size_t>(y) * area.width;
    if (row[x] != old) {
        return Run{x + 1, x};
    }
    int first = 0;
    for (int k = x; k >= 0;) {
        int from = k >= 63 ? k - 63 : 0;
        uint64_t others = ~OldBits(row + from, k - from + 1, area.end, old) & LowBits(k - from + 1);
        if (others != 0) {
            first = from + HighestBit(others) + 1;
            break;
        }
        first = from;
        k = from - 1;
    }
    int last = x;
    for (int k = x + 1; k < area.width;) {
        int count = area.width - k < 64 ? area.width - k : 64;
        uint64_t others = ~OldBits(row + k, count, area.end, old) & LowBits(count);
        if (others != 0) {
            last = k + LowestBit(others) - 1;
            break;
        }
        last = k + count - 1;
        k += count;
    }
    memset(row + first, value, static_cast<size_t>(last - first + 1));
    return Run{first, last};
}

bool GrowSeedStack()
{
    if (SeedStack.top < SeedStack.capacity) {
        return true;
    }
    int capacity = SeedStack.capacity + SEED_STACK_STEP;
    void* grown = FillHeapResize(SeedStack.seeds, static_cast<size_t>(capacity) * sizeof(Seed));
    if (grown == nullptr) {
        return false;
    }
    SeedStack.seeds = static_cast<Seed*>(grown);
    SeedStack.capacity = capacity;
    return true;
}

bool PushSeed(int column, int row)
{
    SeedStack.seeds[SeedStack.top++] = Seed{column, row};
    return GrowSeedStack();
}

// Pushes one seed for each stretch of old cells in the rows above and below that lies within
// the run, at the stretch's first column; at one column the seed above goes first.
bool PushNeighbourSeeds(const FillArea& area, int y, Run run, ChipNumber old)
{
    const ChipNumber* above = y > 0 ? area.buffer + static_cast<size_t>(y - 1) * area.width : nullptr;
    const ChipNumber* below =
        y < area.height - 1 ? area.buffer + static_cast<size_t>(y + 1) * area.width : nullptr;
    uint64_t carryAbove = 0;
    uint64_t carryBelow = 0;
    for (int column = run.first; column <= run.last; column += 64) {
        int count = run.last - column + 1 < 64 ? run.last - column + 1 : 64;
        uint64_t oldAbove = above != nullptr ? OldBits(above + column, count, area.end, old) : 0;
        uint64_t oldBelow = below != nullptr ? OldBits(below + column, count, area.end, old) : 0;
        uint64_t startsAbove = oldAbove & ~((oldAbove << 1) | carryAbove);
        uint64_t startsBelow = oldBelow & ~((oldBelow << 1) | carryBelow);
        carryAbove = oldAbove >> 63;
        carryBelow = oldBelow >> 63;
        for (uint64_t starts = startsAbove | startsBelow; starts != 0; starts &= starts - 1) {
            int i = LowestBit(starts);
            uint64_t bit = uint64_t{1} << i;
            if ((startsAbove & bit) != 0 && !PushSeed(column + i, y - 1)) {
                return false;
            }
            if ((startsBelow & bit) != 0 && !PushSeed(column + i, y + 1)) {
                return false;
            }
        }
    }
    return true;
}

// The main loop: true when the stack ran empty, false when it could not grow.
bool FillFromSeeds(const FillArea& area, ChipNumber old, ChipNumber value)
{
    while (SeedStack.top > 0) {
        Seed seed = SeedStack.seeds[--SeedStack.top];
        Run run = FillRun(area, seed.column, seed.row, old, value);
        if (!PushNeighbourSeeds(area, seed.row, run, old)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void FloodFillBuffer(ChipNumber* buffer, int x, int y, int width, int height, ChipNumber value)
{
    if (buffer == nullptr || width <= 0 || height <= 0 || x < 0 || x >= width || y < 0 || y >= height) {
        return;
    }
    ChipNumber old = buffer[static_cast<size_t>(y) * width + x];
    if (old == value) {
        return;
    }
    SeedStack.seeds = static_cast<Seed*>(FillHeapAllocate(SEED_STACK_INITIAL * sizeof(Seed)));
    if (SeedStack.seeds == nullptr) {
        return;
    }
    SeedStack.capacity = SEED_STACK_INITIAL;
    SeedStack.top = 0;
    SeedStack.seeds[SeedStack.top++] = Seed{x, y};
    FillArea area{buffer, buffer + static_cast<size_t>(width) * height, width, height};
    // A stack that could not grow ends the fill early; what was filled stays filled.
    FillFromSeeds(area, old, value);
    FillHeapFree(SeedStack.seeds);
    SeedStack = SeedStackState{};
}

void FloodFill(int column, int row, int chip)
{
    // A negative chip is the palette reporting none; a larger one than a cell holds would be
    // cut short into another chip, so neither is filled in.
    if (chip < 0 || chip > 0xFF || column < 0 || row < 0 || column >= MapWidth || row >= MapHeight) {
        return;
    }
    int width = MapWidth;
    int height = MapHeight;
    ChipNumber* buffer = static_cast<ChipNumber*>(FillHeapAllocate(static_cast<size_t>(width) * height));
    if (buffer == nullptr) {
        return;
    }
    for (int j = 0; j < height; j++) {
        memcpy(buffer + static_cast<size_t>(j) * width, MapGrid + j * MAP_MAX_SIDE,
               static_cast<size_t>(width));
    }
    FloodFillBuffer(buffer, column, row, width, height, static_cast<ChipNumber>(chip));
    // Row by row, left to right, so the undo records run in that order. SetCell would refuse
    // every cell the fill left alone, so those are not offered to it.
    for (int j = 0; j < height; j++) {
        const ChipNumber* filled = buffer + static_cast<size_t>(j) * width;
        const ChipNumber* cells = MapGrid + j * MAP_MAX_SIDE;
        for (int k = 0; k < width; k++) {
            if (filled[k] != cells[k]) {
                SetCell(k, j, filled[k], false);
            }
        }
    }
    FillHeapFree(buffer);
}
