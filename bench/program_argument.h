// The one argument of the benchmarks that start the real program: the path of the program to
// measure. Scripts hand every benchmark the flags of the Google Benchmark programs; these take
// only the program, and say so in one line rather than taking a flag for it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace bench {

// Returns 0 when argv holds exactly one executable file; otherwise says why on standard error
// under the benchmark's name and returns the exit code 2.
inline int CheckProgramArgument(const char* name, int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "%s: usage: %s PATH_TO_ZANSO (%s)\n", name, name,
                     argc < 2 ? "the program to measure is missing" : "no other argument or flag is taken");
        return 2;
    }
    struct stat info;
    if (stat(argv[1], &info) != 0 || !S_ISREG(info.st_mode) || access(argv[1], X_OK) != 0) {
        std::fprintf(stderr, "%s: %s is not an executable file\n", name, argv[1]);
        return 2;
    }
    return 0;
}

}  // namespace bench
