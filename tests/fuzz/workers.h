// Telling a fuzzing process that only starts workers from one that fuzzes. With -jobs=N
// libFuzzer's first process calls LLVMFuzzerInitialize and then only runs the jobs, each a
// process it starts without that flag; a target that starts a program or changes folder
// leaves that to the jobs, so that the first process keeps the folder it was started in,
// where the jobs' logs go.
#pragma once

#include <cstdlib>
#include <cstring>

namespace fuzz {

inline bool OnlyStartsWorkers(int* argc, char*** argv)
{
    for (int i = 1; argc != nullptr && argv != nullptr && i < *argc; i++) {
        const char* arg = (*argv)[i];
        if (strncmp(arg, "-jobs=", 6) == 0 && atoi(arg + 6) > 0) {
            return true;
        }
    }
    return false;
}

}  // namespace fuzz
