// The threads that share large replays. They are started at the first replay that wants them
// and wait on a condition variable between replays, so an idle program spends no time in them.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/gdi/band_workers_internal.h"

namespace gdi {

namespace {

constexpr int MAX_THREADS = 8;

int ThreadsWanted()
{
    if (const char* asked = std::getenv("ZANSO_GDI_THREADS")) {
        const int n = std::atoi(asked);
        if (n >= 1) {
            return std::min(n, MAX_THREADS);
        }
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(cores), 1, MAX_THREADS);
}

class Pool {
public:
    explicit Pool(int threads) : threads_(threads) {}

    void Run(int count, void (*work)(void*, int, int), void* context)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            StartHelpers();
            work_ = work;
            context_ = context;
            count_ = count;
            next_.store(0, std::memory_order_relaxed);
            busy_ = static_cast<int>(helpers_);
            round_++;
        }
        wake_.notify_all();
        Share(0);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return busy_ == 0; });
    }

private:
    void StartHelpers()
    {
        while (static_cast<int>(helpers_) + 1 < threads_) {
            const int id = static_cast<int>(helpers_) + 1;
            try {
                std::thread(&Pool::Serve, this, id, round_).detach();
            } catch (...) {
                // No thread to be had: the others share the work.
                threads_ = id;
                break;
            }
            helpers_++;
        }
    }

    // Takes items until none are left.
    void Share(int thread)
    {
        for (int item; (item = next_.fetch_add(1, std::memory_order_relaxed)) < count_;) {
            work_(context_, item, thread);
        }
    }

    void Serve(int thread, unsigned long seen)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return round_ != seen; });
            seen = round_;
            lock.unlock();
            Share(thread);
            lock.lock();
            if (--busy_ == 0) {
                done_.notify_one();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    int threads_;
    unsigned helpers_ = 0;
    unsigned long round_ = 0;
    int busy_ = 0;
    void (*work_)(void*, int, int) = nullptr;
    void* context_ = nullptr;
    int count_ = 0;
    std::atomic<int> next_{0};
};

// Never destroyed: a helper may still be waiting on it while the program exits.
Pool& ThePool()
{
    static Pool* pool = new Pool(DrawingThreads());
    return *pool;
}

}  // namespace

int DrawingThreads()
{
    static const int threads = ThreadsWanted();
    return threads;
}

void ForEachOnThreads(int count, void (*work)(void* context, int item, int thread), void* context)
{
    if (count <= 0) {
        return;
    }
    if (DrawingThreads() == 1 || count == 1) {
        for (int item = 0; item < count; item++) {
            work(context, item, 0);
        }
        return;
    }
    ThePool().Run(count, work, context);
}

}  // namespace gdi
