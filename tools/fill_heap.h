// Where the flood fill takes its working buffer and seed stack from. The program links the
// standard heap (fill_heap.cpp); a test binary may link its own definitions of these three in
// their place to make any allocation fail.
#pragma once

#include <cstddef>

void* FillHeapAllocate(size_t bytes);
// Grows or shrinks a block keeping its contents; null, leaving the block as it was, on failure.
void* FillHeapResize(void* block, size_t bytes);
void FillHeapFree(void* block);
