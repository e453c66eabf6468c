// The lockstep between the test thread and the program thread: the program runs only while
// the test waits in RunUntilIdle or an input call, and the test runs only while the program
// is parked in WaitEvent with nothing left to do, so the test may read the program's state
// and pixels while it is parked.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "headless.h"
#include "lockstep_internal.h"

namespace headless {

namespace {

// `programTurn` says whose turn it is; the one whose turn it is not waits on the condition
// variable, so exactly one of the two threads runs at a time.
struct Lockstep {
    std::mutex mutex;
    std::condition_variable changed;
    bool programTurn = false;
    bool started = false;
    bool finished = false;
    int exitCode = 0;
    std::thread::id programThread;
    std::thread thread;

    ~Lockstep()
    {
        // A test that ends while the program still waits leaves the thread parked for good;
        // detaching lets the process end without running the program further.
        if (thread.joinable()) {
            thread.detach();
        }
    }
};

Lockstep& Step()
{
    static Lockstep* step = new Lockstep;  // never destroyed: the program thread may outlive main
    return *step;
}

}  // namespace

bool ParkProgramThread()
{
    Lockstep& step = Step();
    if (!step.started || std::this_thread::get_id() != step.programThread) {
        return false;
    }
    std::unique_lock lock(step.mutex);
    step.programTurn = false;
    step.changed.notify_all();
    step.changed.wait(lock, [&] { return step.programTurn; });
    return true;
}

void RunOnProgramThread(std::function<int()> entry)
{
    Lockstep& step = Step();
    step.started = true;
    step.programTurn = true;
    step.thread = std::thread([entry = std::move(entry)] {
        Lockstep& s = Step();
        {
            std::unique_lock lock(s.mutex);
            s.programThread = std::this_thread::get_id();
            s.changed.wait(lock, [&] { return s.programTurn; });
        }
        int code = entry();
        std::lock_guard lock(s.mutex);
        s.exitCode = code;
        s.finished = true;
        s.programTurn = false;
        s.changed.notify_all();
    });
    std::unique_lock lock(step.mutex);
    step.changed.notify_all();
    step.changed.wait(lock, [&] { return !step.programTurn; });
    if (step.finished) {
        lock.unlock();
        step.thread.join();
    }
}

void RunUntilIdle()
{
    Lockstep& step = Step();
    if (!step.started || step.finished) {
        return;
    }
    std::unique_lock lock(step.mutex);
    step.programTurn = true;
    step.changed.notify_all();
    step.changed.wait(lock, [&] { return !step.programTurn; });
    if (step.finished && step.thread.joinable()) {
        lock.unlock();
        step.thread.join();
    }
}

bool Finished()
{
    return Step().finished;
}

int ExitCode()
{
    return Step().exitCode;
}

}  // namespace headless
