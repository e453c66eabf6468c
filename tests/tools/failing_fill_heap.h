// A heap for the flood fill that fails when a test says so. Linked into a test binary, its
// definitions take the place of the standard heap behind the fill.
#pragma once

namespace fillheap {

// Makes the n-th request of its kind from now on fail (0 = the next one); -1 lets all pass.
void FailAllocation(int n);
void FailGrowth(int n);
// Growths asked for since the last Reset, failed ones included.
int Growths();
// Blocks handed out and not yet freed.
int BlocksHeld();
void Reset();

}  // namespace fillheap
