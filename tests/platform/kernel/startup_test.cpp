// The start-up path into WinMain: the argument vector, the command line and the show command
// that every backend's entry hands the program.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel_internal.h"

namespace {

struct Given {
    HINSTANCE instance = nullptr;
    HINSTANCE previous = reinterpret_cast<HINSTANCE>(1);
    std::string commandLine;
    int showCommand = -1;
    int argc = -1;
    std::string argv1;
};
Given Seen;

int WINAPI RecordingEntry(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand)
{
    Seen = Given{instance, previous, commandLine, showCommand, __argc, __argc > 1 ? __argv[1] : ""};
    return 42;
}

std::vector<char*> Argv(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return argv;
}

TEST(KernelStartup, CommandLineQuotesWhatWouldNotReadBackAsOneArgument)
{
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    const Case cases[] = {
        {{}, ""},
        {{"level1.map"}, "level1.map"},
        {{"two words", "x.map"}, "\"two words\" x.map"},
        {{"", "b"}, "\"\" b"},
        {{"tab\there"}, "\"tab\there\""},
        {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
        // Backslashes stay as they are unless a quote follows, as the closing quote does.
        {{"C:\\maps\\a.map"}, "C:\\maps\\a.map"},
        {{"C:\\my maps\\"}, "\"C:\\my maps\\\\\""},
        {{"a\\\"b"}, "\"a\\\\\\\"b\""},
        {{"a\\\\b c"}, "\"a\\\\b c\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"zanso"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv = Argv(args);
        EXPECT_EQ(KernelCommandLine(static_cast<int>(args.size()), argv.data()), c.line)
            << "arguments after " << args[0] << ": " << args.size() - 1;
    }
}

TEST(KernelStartup, RunProgramHandsWinMainTheArgumentsAndReturnsItsCode)
{
    std::vector<std::string> args = {"zanso", "my map.map"};
    std::vector<char*> argv = Argv(args);
    EXPECT_EQ(KernelRunProgram(2, argv.data(), RecordingEntry), 42);
    EXPECT_EQ(Seen.instance, GetModuleHandleA(nullptr));
    EXPECT_EQ(Seen.previous, nullptr);
    EXPECT_EQ(Seen.commandLine, "\"my map.map\"");
    EXPECT_EQ(Seen.showCommand, SW_SHOWDEFAULT);
    EXPECT_EQ(Seen.argc, 2);
    EXPECT_EQ(Seen.argv1, "my map.map");

    // A start-up without arguments gives an empty command line and an empty vector.
    EXPECT_EQ(KernelRunProgram(0, nullptr, RecordingEntry), 42);
    EXPECT_EQ(Seen.commandLine, "");
    EXPECT_EQ(Seen.argc, 0);
    ASSERT_NE(__argv, nullptr);
    EXPECT_EQ(__argv[0], nullptr);
}

}  // namespace
