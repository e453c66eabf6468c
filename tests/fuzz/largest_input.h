// The longest input a fuzz target was given, reported at exit under the target's name, so
// that a fuzz run shows how far the fuzzer reached (scripts/fuzz.sh reads the line).
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline const char* TargetName = "fuzz";
inline size_t LargestInput = 0;

// Once, from LLVMFuzzerInitialize.
inline void ReportLargestInputAtExit(const char* target)
{
    TargetName = target;
    atexit([] { fprintf(stderr, "%s: largest input %zu bytes\n", TargetName, LargestInput); });
}

// For every input.
inline void NoteInput(size_t size)
{
    if (size > LargestInput) {
        LargestInput = size;
    }
}

}  // namespace fuzz
