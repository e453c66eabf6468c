// The flood fill's memory comes from the standard heap. This file is a library of its own so
// that a test binary can put failing definitions in its place at link time.
#include "tools/fill_heap.h"

#include <cstdlib>

void* FillHeapAllocate(size_t bytes)
{
    return std::malloc(bytes);
}

void* FillHeapResize(void* block, size_t bytes)
{
    return std::realloc(block, bytes);
}

void FillHeapFree(void* block)
{
    std::free(block);
}
