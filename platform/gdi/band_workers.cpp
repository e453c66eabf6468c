// The threads that share large replays. They are started at the first replay that wants them
// and wait on a condition variable between replays, so an idle program spends no time in them.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/band_workers_internal.h"

namespace gdi {

namespace {

constexpr int MAX_THREADS = 8;
// How long threads woken ahead of a replay wait for it without sleeping: it starts once the
// caller has sorted the record into bands, well within this.
constexpr auto AHEAD = std::chrono::milliseconds(1);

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

// One thread's share of the items: [next, end) is what nobody has taken yet. The front is
// taken by its owner, the back by the others once their own shares are done, each item under
// the share's lock (a few dozen items a replay); each share on a cache line of its own.
struct alignas(64) Share {
    std::mutex lock;
    int next = 0;
    int end = 0;
};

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
            const int n = threads_;
            for (int t = 0; t < n; t++) {
                std::lock_guard<std::mutex> hold(shares_[t].lock);
                shares_[t].next = count * t / n;
                shares_[t].end = count * (t + 1) / n;
            }
            busy_ = static_cast<int>(helpers_);
            round_.store(round_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        }
        wake_.notify_all();
        Work(0);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return busy_ == 0; });
    }

    void Expect()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            StartHelpers();
            expected_++;
        }
        wake_.notify_all();
    }

private:
    void StartHelpers()
    {
        while (static_cast<int>(helpers_) + 1 < threads_) {
            const int id = static_cast<int>(helpers_) + 1;
            try {
                std::thread(&Pool::Serve, this, id, round_.load(std::memory_order_relaxed)).detach();
            } catch (...) {
                // No thread to be had: the others share the work.
                threads_ = id;
                break;
            }
            helpers_++;
        }
    }

    void Work(int thread)
    {
        for (;;) {
            const int item = Claim(shares_[thread], true);
            if (item < 0) {
                break;
            }
            work_(context_, item, thread);
        }
        for (int k = 1; k < threads_; k++) {
            Share& other = shares_[(thread + k) % threads_];
            for (int item; (item = Claim(other, false)) >= 0;) {
                work_(context_, item, thread);
            }
        }
    }

    int Claim(Share& share, bool front)
    {
        std::lock_guard<std::mutex> hold(share.lock);
        if (share.next >= share.end) {
            return -1;
        }
        return front ? share.next++ : --share.end;
    }

    // Waits for a replay after round `seen` without sleeping, for a while; false if none came.
    bool AwaitAwake(unsigned long seen)
    {
        const auto end = std::chrono::steady_clock::now() + AHEAD;
        for (unsigned i = 1;; i++) {
            if (round_.load(std::memory_order_acquire) != seen) {
                return true;
            }
#if defined(__SSE2__)
            _mm_pause();
#else
            std::this_thread::yield();
#endif
            if (i % 256 == 0 && std::chrono::steady_clock::now() > end) {
                return false;
            }
        }
    }

    void Serve(int thread, unsigned long seen)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        unsigned long expectSeen = expected_;
        for (;;) {
            wake_.wait(lock, [&] {
                return round_.load(std::memory_order_relaxed) != seen || expected_ != expectSeen;
            });
            expectSeen = expected_;
            if (round_.load(std::memory_order_relaxed) == seen) {
                // Woken ahead of a replay.
                lock.unlock();
                const bool came = AwaitAwake(seen);
                lock.lock();
                if (!came) {
                    continue;
                }
            }
            seen = round_.load(std::memory_order_acquire);
            lock.unlock();
            Work(thread);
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
    // Changed under the mutex; read without it by threads that wait awake.
    std::atomic<unsigned long> round_{0};
    unsigned long expected_ = 0;
    int busy_ = 0;
    void (*work_)(void*, int, int) = nullptr;
    void* context_ = nullptr;
    Share shares_[MAX_THREADS];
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

void ExpectDrawing()
{
    if (DrawingThreads() > 1) {
        ThePool().Expect();
    }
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
