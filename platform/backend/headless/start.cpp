// Starting the real program's entry point, kept apart so that tests of the layer with their
// own small programs need no WinMain.
#include <windows.h>

#include <string>
#include <vector>

#include "headless.h"
#include "kernel_internal.h"

namespace headless {

namespace {

struct Arguments {
    std::vector<std::string> storage;
    std::vector<char*> argv;
};

Arguments& Args()
{
    static Arguments* args = new Arguments;  // the program thread may read them until the end
    return *args;
}

}  // namespace

void Start(const std::vector<std::string>& args)
{
    Arguments& a = Args();
    a.storage.assign(1, "zanso");
    a.storage.insert(a.storage.end(), args.begin(), args.end());
    a.argv.clear();
    for (std::string& s : a.storage) {
        a.argv.push_back(s.data());
    }
    a.argv.push_back(nullptr);
    StartWith([] {
        return KernelRunProgram(static_cast<int>(Args().storage.size()), Args().argv.data(), WinMain);
    });
}

}  // namespace headless
