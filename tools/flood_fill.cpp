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
#else
    (void)end;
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

// Bit i is set when cells[i] holds old, for 16 cells that lie inside the buffer.
uint32_t OldBits16(const ChipNumber* cells, ChipNumber old)
{
#if defined(__SSE2__)
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(static_cast<char>(old)))));
#else
    uint32_t bits = 0;
    for (int i = 0; i < 16; i++) {
        bits |= uint32_t{cells[i] == old} << i;
    }
    return bits;
#endif
}

// The leftmost column of the stretch of old cells that ends at column x (which holds old).
int StretchStart(const ChipNumber* row, int x, ChipNumber old)
{
    int first = x;
    int k = x - 1;
    while (k >= 15) {
        uint32_t others = ~OldBits16(row + k - 15, old) & 0xFFFF;
        if (others != 0) {
            return k - 15 + HighestBit(others) + 1;
        }
        first = k - 15;
        k -= 16;
    }
    for (; k >= 0 && row[k] == old; k--) {
        first = k;
    }
    return first;
}

// The rightmost column of the stretch of old cells that begins at column x (which holds old).
int StretchEnd(const FillArea& area, const ChipNumber* row, int x, ChipNumber old)
{
    int k = x + 1;
    while (area.end - (row + k) >= 16 && k < area.width) {
        uint32_t others = ~OldBits16(row + k, old) & 0xFFFF;
        if (area.width - k < 16) {
            others |= ~uint32_t{0} << (area.width - k);
        }
        if (others != 0) {
            return k + LowestBit(others) - 1;
        }
        k += 16;
    }
    for (; k < area.width && row[k] == old; k++) {
    }
    return k - 1;
}

// Fills the run of old cells through (x, y) and gives its first and last column; a seed
// cell that no longer holds old gives the empty run (x + 1, x).
Run FillRun(const FillArea& area, int x, int y, ChipNumber old, ChipNumber value)
{
    ChipNumber* row = area.buffer + static_cast<size_t>(y) * area.width;
    if (row[x] != old) {
        return Run{x + 1, x};
    }
    Run run{StretchStart(row, x, old), StretchEnd(area, row, x, old)};
    int length = run.last - run.first + 1;
#if defined(__SSE2__)
    // Most runs among obstacles are a few cells long: one store of 16 cells, keeping those
    // past the run, fills them without a loop whose length the processor cannot foresee.
    if (length <= 16 && area.end - (row + run.first) >= 16) {
        __m128i* at = reinterpret_cast<__m128i*>(row + run.first);
        const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        __m128i inRun = _mm_cmplt_epi8(lanes, _mm_set1_epi8(static_cast<char>(length)));
        __m128i cells = _mm_loadu_si128(at);
        __m128i filled = _mm_or_si128(_mm_andnot_si128(inRun, cells),
                                      _mm_and_si128(inRun, _mm_set1_epi8(static_cast<char>(value))));
        _mm_storeu_si128(at, filled);
        return run;
    }
#endif
    memset(row + run.first, value, static_cast<size_t>(length));
    return run;
}

bool GrowSeedStack(SeedStackState& stack)
{
    if (stack.top < stack.capacity) {
        return true;
    }
    int capacity = stack.capacity + SEED_STACK_STEP;
    void* grown = FillHeapResize(stack.seeds, static_cast<size_t>(capacity) * sizeof(Seed));
    if (grown == nullptr) {
        return false;
    }
    stack.seeds = static_cast<Seed*>(grown);
    stack.capacity = capacity;
    return true;
}

bool PushSeed(SeedStackState& stack, int column, int row)
{
    stack.seeds[stack.top++] = Seed{column, row};
    return GrowSeedStack(stack);
}

// Pushes a seed at column + i of the row above for every bit i of startsAbove, and of the row
// below for startsBelow, in column order and the one above first at a column.
// Inlined into both callers: it runs once for nearly every run.
[[gnu::always_inline]] inline bool PushStarts(SeedStackState& stack, int column, int y, uint64_t startsAbove,
                                              uint64_t startsBelow)
{
    uint64_t starts = startsAbove | startsBelow;
    // Stretches are at least two columns apart, so 64 columns give at most 32 seeds a row.
    if (stack.top + 64 < stack.capacity) {
        // None of these pushes can fill the stack, so none needs the check: each seed is
        // written in its place and counted only where a stretch begins.
        Seed* seeds = stack.seeds;
        int top = stack.top;
        for (; starts != 0; starts &= starts - 1) {
            int i = LowestBit(starts);
            seeds[top] = Seed{column + i, y - 1};
            top += static_cast<int>((startsAbove >> i) & 1);
            seeds[top] = Seed{column + i, y + 1};
            top += static_cast<int>((startsBelow >> i) & 1);
        }
        stack.top = top;
        return true;
    }
    for (; starts != 0; starts &= starts - 1) {
        int i = LowestBit(starts);
        uint64_t bit = uint64_t{1} << i;
        if ((startsAbove & bit) != 0 && !PushSeed(stack, column + i, y - 1)) {
            return false;
        }
        if ((startsBelow & bit) != 0 && !PushSeed(stack, column + i, y + 1)) {
            return false;
        }
    }
    return true;
}

// Pushes one seed for each stretch of old cells in the rows above and below that lies within
// the run, at the stretch's first column.
bool PushNeighbourSeeds(SeedStackState& stack, const FillArea& area, int y, Run run, ChipNumber old)
{
    const ChipNumber* above = y > 0 ? area.buffer + static_cast<size_t>(y - 1) * area.width : nullptr;
    const ChipNumber* below =
        y < area.height - 1 ? area.buffer + static_cast<size_t>(y + 1) * area.width : nullptr;
    int length = run.last - run.first + 1;
    if (length <= 0) {
        return true;
    }
    // Runs of up to 16 cells, the most among obstacles, take one look at each row.
    // Both rows' 16 cells must lie inside the buffer, which the last rows of a buffer narrower
    // than 16 cells do not give.
    bool roomAbove = above == nullptr || area.end - (above + run.first) >= 16;
    bool roomBelow = below == nullptr || area.end - (below + run.first) >= 16;
    if (length <= 16 && roomAbove && roomBelow) {
        uint64_t inRun = LowBits(length);
        uint64_t oldAbove = above != nullptr ? OldBits16(above + run.first, old) & inRun : 0;
        uint64_t oldBelow = below != nullptr ? OldBits16(below + run.first, old) & inRun : 0;
        return PushStarts(stack, run.first, y, oldAbove & ~(oldAbove << 1), oldBelow & ~(oldBelow << 1));
    }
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
        if (!PushStarts(stack, column, y, startsAbove, startsBelow)) {
            return false;
        }
    }
    return true;
}

// The main loop: true when the stack ran empty, false when it could not grow. It works on a
// copy of the stack's record, which the cells it stores cannot be taken to overwrite, and
// puts it back when it ends.
bool FillFromSeeds(const FillArea& area, ChipNumber old, ChipNumber value)
{
    SeedStackState stack = SeedStack;
    bool emptied = true;
    while (stack.top > 0) {
        Seed seed = stack.seeds[--stack.top];
        Run run = FillRun(area, seed.column, seed.row, old, value);
        if (!PushNeighbourSeeds(stack, area, seed.row, run, old)) {
            emptied = false;
            break;
        }
    }
    SeedStack = stack;
    return emptied;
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
    // Row by row, left to right, so the undo records run in that order.
    for (int j = 0; j < height; j++) {
        SetCellRun(0, j, buffer + static_cast<size_t>(j) * width, width);
    }
    FillHeapFree(buffer);
}
