// The flood fill's heap for tests: the standard heap, except for the requests a test marks to
// fail. Defining the fill's three heap functions here keeps the library's own out of the link.
#include "tests/tools/failing_fill_heap.h"

#include <cstdlib>

#include "tools/fill_heap.h"

namespace {

int AllocationsUntilFailure = -1;
int GrowthsUntilFailure = -1;
int GrowthCount = 0;
int Held = 0;

// Counts a request down; true when this is the one that fails.
bool Fails(int* countdown)
{
    if (*countdown < 0) {
        return false;
    }
    return (*countdown)-- == 0;
}

}  // namespace

namespace fillheap {

void FailAllocation(int n)
{
    AllocationsUntilFailure = n;
}

void FailGrowth(int n)
{
    GrowthsUntilFailure = n;
}

int Growths()
{
    return GrowthCount;
}

int BlocksHeld()
{
    return Held;
}

void Reset()
{
    AllocationsUntilFailure = -1;
    GrowthsUntilFailure = -1;
    GrowthCount = 0;
}

}  // namespace fillheap

void* FillHeapAllocate(size_t bytes)
{
    if (Fails(&AllocationsUntilFailure)) {
        return nullptr;
    }
    void* block = std::malloc(bytes);
    Held += block != nullptr ? 1 : 0;
    return block;
}

void* FillHeapResize(void* block, size_t bytes)
{
    GrowthCount++;
    if (Fails(&GrowthsUntilFailure)) {
        return nullptr;
    }
    return std::realloc(block, bytes);
}

void FillHeapFree(void* block)
{
    Held -= block != nullptr ? 1 : 0;
    std::free(block);
}
