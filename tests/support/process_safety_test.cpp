// Tests and benchmarks signal only the processes they started: the helpers refuse every other
// pid, a private X server that never comes up is given up on within seconds, and the harnesses
// and the start-up benchmark, run in a PID namespace of their own beside a sentinel process,
// end with one clear message and leave the sentinel alive.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/processes.h"
#include "tests/support/scratch.h"
#include "tests/support/xvfb.h"

namespace {

using support::Ending;

double NowSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool ProcessExists(pid_t pid)
{
    struct stat info;
    return pid > 0 && stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0;
}

size_t CountLines(const std::string& text, const std::string& part)
{
    size_t count = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (text.substr(start, end - start).find(part) != std::string::npos) {
            count++;
        }
        start = end + 1;
    }
    return count;
}

TEST(ChildProcesses, AnyPidButAChildStartedHereIsRefusedAndNotSignalled)
{
    // A child of this process that the helpers did not start.
    pid_t other = fork();
    if (other == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(other, 0);
    // Signal 0 signals nothing even where the helpers would wrongly let it through, and then
    // reports success: so a refusal is seen without any process being disturbed.
    for (pid_t pid : {(pid_t)0, (pid_t)-1, (pid_t)-other, other, getpid()}) {
        SCOPED_TRACE(pid);
        EXPECT_FALSE(support::Signal(pid, 0));
        EXPECT_FALSE(support::IsOurs(pid));
        EXPECT_EQ(support::Wait(pid, 50).kind, Ending::NotOurs);
        EXPECT_EQ(support::WaitExit(pid, 50), -1);
    }
    EXPECT_EQ(waitpid(other, nullptr, WNOHANG), 0) << "the other child was reaped or ended";
    if (other > 0) {
        kill(other, SIGKILL);
        waitpid(other, nullptr, 0);
    }
}

TEST(ChildProcesses, WaitReportsHowAChildEndedAndKillsOneThatOutlivesIt)
{
    std::string error;
    pid_t exits = support::Spawn("sh", {"-c", "exit 3"}, &error);
    ASSERT_GT(exits, 0) << error;
    Ending ended = support::Wait(exits, 5000);
    EXPECT_EQ(ended.kind, Ending::Exited);
    EXPECT_EQ(ended.code, 3);
    EXPECT_FALSE(support::IsOurs(exits));
    EXPECT_FALSE(support::Signal(exits, 0)) << "a reaped pid may already belong to another process";

    pid_t sleeper = support::Spawn("sleep", {"30"}, &error);
    ASSERT_GT(sleeper, 0) << error;
    double start = NowSeconds();
    EXPECT_EQ(support::Wait(sleeper, 200).kind, Ending::TimedOut);
    EXPECT_LT(NowSeconds() - start, 5.0);
    EXPECT_FALSE(ProcessExists(sleeper));

    pid_t stopped = support::Spawn("sleep", {"30"}, &error);
    ASSERT_GT(stopped, 0) << error;
    support::Stop(stopped, 3000);
    EXPECT_FALSE(ProcessExists(stopped));
}

TEST(ChildProcesses, SpawnSaysWhyAProgramCannotBeStarted)
{
    support::ScratchFolder folder;
    ASSERT_TRUE(folder.Ok());
    std::string noInterpreter = folder.Path("no-interpreter");
    ASSERT_TRUE(support::PutFile(noInterpreter, "#!/nonexistent/interpreter\n"));
    ASSERT_EQ(chmod(noInterpreter.c_str(), 0755), 0);
    struct Case {
        std::string program;
        const char* reason;
    } cases[] = {
        {"/nonexistent/zanso", "cannot start /nonexistent/zanso: No such file or directory"},
        {noInterpreter, ": No such file or directory"},
        {folder.Path(), ": Permission denied"},
        {"no-such-program-on-the-path", "no-such-program-on-the-path is not installed"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(support::Spawn(c.program, {}, &error), -1) << c.program;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(PrivateXServer, TwoServersComeUpOnDisplaysOfTheirOwnAndGoAway)
{
    support::Xvfb first, second;
    std::string error;
    ASSERT_TRUE(first.Start(320, 200, &error)) << error;
    ASSERT_TRUE(second.Start(320, 200, &error)) << error;
    EXPECT_NE(first.Display(), second.Display());
    const char* display = std::getenv("DISPLAY");
    EXPECT_EQ(std::string(display != nullptr ? display : ""), second.Display());
    std::string socket = "/tmp/.X11-unix/X" + first.Display().substr(1);
    EXPECT_EQ(access(socket.c_str(), F_OK), 0) << socket;
    first.Stop();
    EXPECT_FALSE(first.Running());
    // The freed display's socket is not checked: a server that another test starts at the
    // same moment may take the lowest free display, and with it the same socket name.
}

// A stand-in Xvfb that only sleeps, first on the PATH, in a child process so that the failure
// it leaves behind stays there; the child's exit code names the first check that failed.
TEST(PrivateXServer, OneThatNeverComesUpIsStoppedWithinSeconds)
{
    support::ScratchFolder folder;
    ASSERT_TRUE(folder.Ok());
    std::string pidFile = folder.Path("stand-in.pid");
    ASSERT_TRUE(
        support::PutFile(folder.Path("Xvfb"), "#!/bin/sh\necho $$ > " + pidFile + "\nexec sleep 300\n"));
    ASSERT_EQ(chmod(folder.Path("Xvfb").c_str(), 0755), 0);
    static std::string path;
    path = folder.Path() + ":" + std::getenv("PATH");
    static std::string pidPath;
    pidPath = pidFile;
    int code = support::RunInChild(
        false,
        [](void*) {
            setenv("PATH", path.c_str(), 1);
            support::Xvfb server;
            std::string error;
            double start = NowSeconds();
            if (server.Start(320, 200, &error, 1000)) {
                return 1;
            }
            if (NowSeconds() - start > 3.0) {
                return 2;
            }
            if (error != "Xvfb did not report a display within 1 s, so it was stopped") {
                return 3;
            }
            pid_t standIn = (pid_t)std::atoi(support::GetFile(pidPath).c_str());
            if (standIn <= 0 || ProcessExists(standIn)) {
                return 4;
            }
            start = NowSeconds();
            if (server.Start(320, 200, &error) || NowSeconds() - start > 0.5 ||
                error.find("an earlier start") == std::string::npos) {
                return 5;
            }
            return 0;
        },
        nullptr);
    EXPECT_EQ(code, 0) << "1 started, 2 too slow, 3 wrong message, 4 stand-in left running, 5 tried again";
}

// What a command run in a PID namespace beside a sentinel did.
struct NamespaceRun {
    int status = -1;  // the command's exit status as the shell reports it (128 + n for signal n)
    bool sentinelAlive = false;
    std::string output;  // the command's standard output and error
    double seconds = 0;
};

// The command runs in a PID namespace, so that a signal sent to every process reaches only the
// namespace, with the namespace's own /proc, where the leak check of the sanitizer build finds
// the threads of its process, and with a private /tmp, so that an X server started there sees
// no other server's lock files (whose pids it cannot see) and leaves them alone. A build
// folder that lies under /tmp ($ZANSO_NS_KEEP) is put back at its own path through the outer
// /tmp, which the private mount namespace lays over /mnt where no one else sees it.
// /tmp/stand-in holds an Xvfb that only sleeps and an executable file that cannot be started.
const char* NAMESPACE_SCRIPT =
    "keep=\"$ZANSO_NS_KEEP\"\n"
    "case \"$keep\" in /tmp/*) mount --bind /tmp /mnt || exit 89 ;; esac\n"
    "mount -t tmpfs -o mode=1777 zanso-test /tmp || exit 90\n"
    "mount -t proc proc /proc || exit 87\n"
    "case \"$keep\" in /tmp/*) mkdir -p \"$keep\" && mount --bind \"/mnt/${keep#/tmp/}\" \"$keep\" || exit "
    "88 ;; esac\n"
    "mkdir /tmp/stand-in || exit 91\n"
    "printf \"#!/bin/sh\\nexec sleep 300\\n\" > /tmp/stand-in/Xvfb\n"
    "printf \"#!/nonexistent/interpreter\\n\" > /tmp/stand-in/cannot-start\n"
    "chmod 755 /tmp/stand-in/Xvfb /tmp/stand-in/cannot-start\n"
    "sleep 300 &\n"
    "sentinel=$!\n"
    "\"$@\" 2>&1\n"
    "status=$?\n"
    "alive=dead\n"
    "if [ \"$sentinel\" -gt 0 ] && kill -0 \"$sentinel\" 2>/dev/null; then alive=alive; fi\n"
    "echo \"@@ $status $alive\"\n";

std::string Quoted(const std::string& word)
{
    return "'" + word + "'";
}

class BesideASentinel : public testing::Test {
protected:
    void SetUp() override
    {
        int status = std::system("timeout 10 unshare --pid --fork --mount true >/dev/null 2>&1");
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            GTEST_SKIP() << "this user may not make PID and mount namespaces (unshare --pid --mount needs "
                            "root); the run beside a sentinel is skipped";
        }
    }

    NamespaceRun Run(const std::vector<std::string>& command)
    {
        std::string line = "ZANSO_NS_KEEP=" + Quoted(ZANSO_BUILD_DIR) +
                           " timeout 150 unshare --pid --fork --mount sh -c " + Quoted(NAMESPACE_SCRIPT) +
                           " sh";
        for (const std::string& word : command) {
            line += " " + Quoted(word);
        }
        NamespaceRun run;
        double start = NowSeconds();
        FILE* pipe = popen(line.c_str(), "r");
        if (pipe == nullptr) {
            ADD_FAILURE() << "cannot run " << line;
            return run;
        }
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            run.output.append(buffer, got);
        }
        pclose(pipe);
        run.seconds = NowSeconds() - start;
        size_t result = run.output.rfind("@@ ");
        if (result == std::string::npos) {
            ADD_FAILURE() << "the namespace did not report:\n" << run.output;
            return run;
        }
        char alive[16] = {};
        std::sscanf(run.output.c_str() + result, "@@ %d %15s", &run.status, alive);
        run.sentinelAlive = std::string(alive) == "alive";
        run.output.resize(result);
        return run;
    }

    // The command with the stand-in Xvfb first on its PATH.
    static std::vector<std::string> WithSleepingXvfb(const std::string& program)
    {
        return {"env", std::string("PATH=/tmp/stand-in:") + std::getenv("PATH"), program};
    }
};

#ifdef STARTUP_BENCH
TEST_F(BesideASentinel, StartupBenchRefusesWhatItCannotRunInOneLine)
{
    struct Case {
        const char* argument;
        const char* line;
    } cases[] = {
        {"/nonexistent/zanso", "startup_bench: /nonexistent/zanso is not an executable file\n"},
        {"--benchmark_format=json",
         "startup_bench: usage: startup_bench PATH_TO_ZANSO (no other argument or flag is taken)\n"},
        // An executable file that cannot be started, found only once the X server is up.
        {"/tmp/stand-in/cannot-start",
         "startup_bench: cannot start /tmp/stand-in/cannot-start: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        NamespaceRun run = Run({STARTUP_BENCH, c.argument});
        EXPECT_NE(run.status, 0);
        EXPECT_LT(run.status, 128) << "ended by a signal";
        EXPECT_EQ(run.output, c.line);
        EXPECT_TRUE(run.sentinelAlive);
    }
}
#endif

// Every test that needs the display fails with the one message of the server that did not come
// up, and only the first waits for it.
TEST_F(BesideASentinel, HarnessesGiveUpOnAnXvfbThatNeverComesUpWithinSeconds)
{
    for (const char* binary : {E2E_TEST, SDL_BACKEND_TEST}) {
        SCOPED_TRACE(binary);
        NamespaceRun run = Run(WithSleepingXvfb(binary));
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_LT(run.seconds, 40.0);
        size_t failures = CountLines(run.output, ": Failure");
        EXPECT_GE(failures, 1u) << run.output;
        EXPECT_EQ(CountLines(run.output, "Xvfb did not report a display within"), failures) << run.output;
        EXPECT_TRUE(run.sentinelAlive);
    }
}

}  // namespace
