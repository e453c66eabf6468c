// The threads that share large replays. They are started at the first replay that wants them
// and wait between replays, each on a condition variable of its own, so an idle program spends
// no time in them.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/band_workers_internal.h"

namespace gdi {

namespace {

constexpr int MAX_THREADS = 12;
// How long threads woken ahead of a replay wait for it without sleeping: it starts once the
// caller has sorted the record into bands, well within this.
constexpr auto AHEAD = std::chrono::milliseconds(1);
// Replays without a long wait before one more thread is asked for, and replays drawn alone
// between two tries with two threads.
constexpr unsigned CALM = 8;
constexpr unsigned PROBE = 64;
// How long before a heralded replay the first threads wake the others: time for them to wake
// and to wake the others one after the other, with room for a recording that takes less
// than the last.
constexpr auto LEAD = std::chrono::microseconds(300);
// How long after it started a replay the caller waits for the helpers awake; a large replay
// takes a few hundred microseconds.
constexpr auto WAIT_AWAKE = std::chrono::milliseconds(2);
// How long a reading of the cores that are free holds.
constexpr auto FREE_AGE = std::chrono::microseconds(500);
// Threads woken by the caller itself; each of them wakes every ROOTS-th thread after it. On a
// busy machine a sleeping thread's core may come to it a millisecond late: that holds up
// only the threads it wakes, and the others take over their items.
constexpr int ROOTS = 3;
// How long the first threads stay awake after a replay: a core that the system let sleep may
// come back to a thread a millisecond after it is woken, and a user who scrolls or drags asks
// for the next replay within a few milliseconds.
constexpr auto LINGER = std::chrono::milliseconds(3);

// The processor's cores, as the system says once: asking costs the system a file read.
int Cores()
{
    static const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return cores;
}

int ThreadsWanted()
{
    if (const char* asked = std::getenv("ZANSO_GDI_THREADS")) {
        const int n = std::atoi(asked);
        if (n >= 1) {
            return std::min(n, MAX_THREADS);
        }
    }
    return std::clamp(Cores(), 1, MAX_THREADS);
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

    // False, having done nothing, when the caller is to do the items alone.
    bool Run(int count, void (*work)(void*, int, int), void* context)
    {
        int n;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            StartHelpers();
            // While the cores are busy with other work, the caller draws alone, and tries
            // again with one more thread now and then.
            n = Wanted();
            alone_ = active_ > 1 ? 0 : alone_ + 1;
            n = std::min({n, threads_, FreeCores()});
            // Helpers that were told ahead and wait awake: if they still come late, the
            // cores are busy.
            warm_ = awake_.load(std::memory_order_relaxed) > 0;
            if (n > 1) {
                work_ = work;
                context_ = context;
                taking_ = n;
                // Before the shares: a helper still looking through the last replay's shares
                // may take an item of this one as soon as its share is set.
                count_ = count;
                finished_.store(0, std::memory_order_relaxed);
                for (int t = 0; t < threads_; t++) {
                    std::lock_guard<std::mutex> hold(shares_[t].lock);
                    shares_[t].next = t < n ? count * t / n : 0;
                    shares_[t].end = t < n ? count * (t + 1) / n : 0;
                }
                round_.store(round_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
            }
        }
        if (n == 1) {
            return false;  // the caller draws alone
        }
        WakeRoots(n);
        const auto start = std::chrono::steady_clock::now();
        const int own = Work(0);
        const auto worked = std::chrono::steady_clock::now();
        // Only items taken and not yet done are waited for: a helper that wakes late finds
        // none left and goes back to sleep. The last of them is a band's drawing away, so
        // the caller waits awake for a while: woken from sleep, it would come back a dozen
        // microseconds after the last helper is done.
        AwaitFinished(start + WAIT_AWAKE);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return finished_.load(std::memory_order_relaxed) == count_; });
        Adapt(n, warm_ && own * 4 > 3 * count, worked - start, std::chrono::steady_clock::now() - worked);
        return true;
    }

    void Expect()
    {
        int roused;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The first threads may have done it already, at the herald's time, and threads
            // wait awake.
            const bool done = expectFor_ == round_.load(std::memory_order_relaxed) + 1 &&
                              awake_.load(std::memory_order_relaxed) > 0;
            if (done || !ExpectLocked()) {
                return;
            }
            roused = roused_;
        }
        WakeRoots(roused);
    }

    void ExpectIn(std::chrono::microseconds delay)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (Wanted() <= 1) {
                return;
            }
            StartHelpers();
            heraldFor_ = round_.load(std::memory_order_relaxed) + 1;
            heraldAt_ = std::chrono::steady_clock::now() + delay - LEAD;
            heraldCount_++;
            notices_.fetch_add(1, std::memory_order_release);
        }
        bells_[1].notify_one();
    }

private:
    // The cores that nothing else wants to run on at the moment, as far as the system says
    // (Linux: the runnable threads in /proc/loadavg, the caller among them); all of them if
    // it does not say.
    int FreeCores()
    {
        // Read again after a while only: a replay asks twice, the expectation and the start.
        const auto now = std::chrono::steady_clock::now();
        if (now - freeRead_ < FREE_AGE && freeCores_ > 0) {
            return freeCores_;
        }
        freeRead_ = now;
        freeCores_ = ReadFreeCores();
        return freeCores_;
    }
    int ReadFreeCores()
    {
        if (loadavg_ == -1) {
            loadavg_ = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
            loadavg_ = loadavg_ >= 0 ? loadavg_ : -2;
        }
        char text[128];
        const ssize_t n = loadavg_ >= 0 ? pread(loadavg_, text, sizeof text - 1, 0) : -1;
        if (n <= 0) {
            return MAX_THREADS;
        }
        text[n] = 0;
        // "0.52 0.58 0.59 3/245 12345": the fourth field counts the runnable threads.
        const char* p = text;
        for (int field = 0; field < 3 && p != nullptr; field++) {
            p = std::strchr(p, ' ');
            p = p != nullptr ? p + 1 : nullptr;
        }
        const int runnable = p != nullptr ? std::atoi(p) : 0;
        const int cores = Cores();
        if (runnable <= 0 || cores <= 0) {
            return MAX_THREADS;
        }
        // Not counted: the caller and helpers already waiting awake for this replay.
        const int others = runnable - 1 - awake_.load(std::memory_order_relaxed);
        return std::max(1, cores - std::max(0, others));
    }

    // The threads the next replay asks for: while the cores are busy with other work, the
    // caller alone, with two threads again now and then. Called with the mutex held.
    int Wanted() const { return active_ > 1 || (alone_ + 1) % PROBE == 0 ? std::max(active_, 2) : 1; }

    // While the cores are busy with other work, the helpers come late: though they waited
    // awake, the caller draws three quarters of the items itself (`alone`), or a helper that
    // the system stopped holds the replay up for a whole time slice with an item it took,
    // and the caller waits for it longer than it drew itself. Either halves the threads of
    // the next replays; after a run of replays without either, one more is asked for again.
    // Called with the mutex held.
    template <class Duration>
    void Adapt(int n, bool alone, Duration worked, Duration waited)
    {
        if (alone || waited > worked) {
            active_ = std::max(1, n / 2);
            calm_ = 0;
        } else if (waited * 4 < worked) {
            active_ = std::max(active_, n);
            if (++calm_ >= CALM && active_ < threads_) {
                active_++;
                calm_ = 0;
            }
        }
    }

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

    // Returns how many items this thread did.
    int Work(int thread)
    {
        if (thread >= taking_) {
            return 0;  // not asked this time
        }
        int done = 0;
        for (;;) {
            const int item = Claim(shares_[thread], true);
            if (item < 0) {
                break;
            }
            Do(item, thread);
            done++;
        }
        for (int k = 1; k < threads_; k++) {
            Share& other = shares_[(thread + k) % threads_];
            for (int item; (item = Claim(other, false)) >= 0;) {
                Do(item, thread);
                done++;
            }
        }
        return done;
    }

    void Do(int item, int thread)
    {
        work_(context_, item, thread);
        // Read before this item counts as done: once all are, the next replay may change it.
        const int count = count_;
        if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            // Under the mutex, so that a caller about to sleep cannot miss it.
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_one();
        }
    }

    // Until every item of the replay is done, or the time given.
    void AwaitFinished(std::chrono::steady_clock::time_point until)
    {
        for (unsigned i = 1; finished_.load(std::memory_order_acquire) != count_; i++) {
#if defined(__SSE2__)
            _mm_pause();
#endif
            if (i % 256 == 0 && std::chrono::steady_clock::now() > until) {
                return;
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
        return SpinUntil(std::chrono::steady_clock::now() + AHEAD,
                         [&] { return round_.load(std::memory_order_acquire) != seen; });
    }

    // Waits awake after a replay, for a while, until the next one or until the next replay
    // is expected or heralded, which the thread then goes to as it would from its sleep.
    void Linger(unsigned long seen, unsigned long noticed)
    {
        SpinUntil(std::chrono::steady_clock::now() + LINGER, [&] {
            return round_.load(std::memory_order_acquire) != seen ||
                   notices_.load(std::memory_order_acquire) != noticed;
        });
    }

    // Waits without sleeping until `done` holds (true) or the time `end` (false).
    template <class Done>
    static bool SpinUntil(std::chrono::steady_clock::time_point end, Done done)
    {
        for (unsigned i = 1;; i++) {
            if (done()) {
                return true;
            }
#if defined(__SSE2__)
            _mm_pause();
#endif
            if (i % 256 == 0) {
                if (std::chrono::steady_clock::now() > end) {
                    return false;
                }
                // The thread that woke this one, or the painting thread, may wait for this
                // core, if the system put both on it.
                std::this_thread::yield();
            }
        }
    }

    // Marks the next replay as coming soon; false when it will not be shared. Called with the
    // mutex held.
    bool ExpectLocked()
    {
        const int wanted = Wanted();
        if (wanted <= 1 || FreeCores() <= 1) {
            return false;
        }
        StartHelpers();
        expectFor_ = round_.load(std::memory_order_relaxed) + 1;
        expectCount_++;
        notices_.fetch_add(1, std::memory_order_release);
        roused_ = wanted;
        return true;
    }

    // Waking a sleeping thread costs the one who wakes it some microseconds: the caller wakes
    // the first threads below `limit`, and each of them its share of the others. A thread
    // that is not asleep is not disturbed.
    void WakeRoots(int limit, int except = 0)
    {
        for (int t = 1; t <= ROOTS && t < limit; t++) {
            if (t != except) {
                bells_[t].notify_one();
            }
        }
    }
    void WakeBranch(int thread, int limit)
    {
        if (thread > ROOTS) {
            return;
        }
        for (int t = thread + ROOTS; t < limit; t += ROOTS) {
            bells_[t].notify_one();
        }
    }

    void Serve(int thread, unsigned long seen)
    {
#ifdef __linux__
        // The first threads sleep until shortly before a replay: they should wake when asked
        // to, not up to 50 microseconds later as the system may choose.
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
        std::unique_lock<std::mutex> lock(mutex_);
        unsigned long expectSeen = expectCount_, heraldSeen = heraldCount_;
        // An expectation or herald counts only for the replay after the last one this thread
        // saw: those made before that replay are old.
        auto expected = [&] {
            return expectCount_ != expectSeen && expectFor_ == seen + 1;
        };
        auto heralded = [&] {
            return thread <= ROOTS && heraldCount_ != heraldSeen && heraldFor_ == seen + 1;
        };
        auto replay = [&] {
            return round_.load(std::memory_order_relaxed) != seen;
        };
        for (;;) {
            bells_[thread].wait(lock, [&] { return replay() || expected() || heralded(); });
            bool herald = false;
            if (!replay() && !expected()) {
                // Told when a replay is likely to come (thread 1 by the caller, the other first
                // threads by thread 1): each sleeps until shortly before, and then the first
                // awake wakes the others for it, unless it comes first.
                heraldSeen = heraldCount_;
                if (thread == 1) {
                    WakeRoots(threads_, 1);
                }
                bells_[thread].wait_until(lock, heraldAt_, [&] { return replay() || expected(); });
                if (!replay() && !expected()) {
                    if (!ExpectLocked()) {
                        continue;
                    }
                    herald = true;  // the first at the herald's time
                }
            }
            if (!replay()) {
                // Woken ahead of a replay; a thread it will not ask sleeps on.
                expectSeen = expectCount_;
                if (thread >= roused_) {
                    continue;
                }
                const int limit = roused_;
                awake_.fetch_add(1, std::memory_order_relaxed);
                lock.unlock();
                if (herald) {
                    WakeRoots(limit, thread);
                }
                WakeBranch(thread, limit);
                const bool came = AwaitAwake(seen);
                lock.lock();
                awake_.fetch_sub(1, std::memory_order_relaxed);
                if (!came) {
                    continue;
                }
            }
            seen = round_.load(std::memory_order_acquire);
            const int limit = taking_.load(std::memory_order_relaxed);
            const unsigned long noticed = notices_.load(std::memory_order_relaxed);
            lock.unlock();
            WakeBranch(thread, limit);
            Work(thread);
            if (thread <= ROOTS) {
                Linger(seen, noticed);
            }
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable done_;
    std::condition_variable bells_[MAX_THREADS];  // each helper sleeps on its own
    // The last expectation and herald: for which replay, and how many were made so far; the
    // threads the expectation wakes; when the herald is to wake them.
    unsigned long expectFor_ = 0, expectCount_ = 0;
    unsigned long heraldFor_ = 0, heraldCount_ = 0;
    int roused_ = 0;
    std::chrono::steady_clock::time_point heraldAt_;
    int threads_;
    unsigned helpers_ = 0;
    // Changed under the mutex; read without it by threads that wait awake.
    std::atomic<unsigned long> round_{0};
    // Counts the expectations and heralds, for the threads that wait awake after a replay.
    std::atomic<unsigned long> notices_{0};
    // The items of the current replay, and how many of them are done.
    int count_ = 0;
    std::atomic<int> finished_{0};
    void (*work_)(void*, int, int) = nullptr;
    void* context_ = nullptr;
    Share shares_[MAX_THREADS];
    // How many threads the next replay asks for, and how many the current one asked; the
    // replays in a row without a long wait, and those drawn alone since the last try.
    int active_ = MAX_THREADS;
    std::atomic<int> taking_{1};
    unsigned calm_ = 0;
    unsigned alone_ = 0;
    bool warm_ = false;  // helpers waited awake when the current replay started
    int loadavg_ = -1;   // the descriptor of /proc/loadavg, -2 when it cannot be opened
    int freeCores_ = 0;  // what FreeCores last read, and when
    std::chrono::steady_clock::time_point freeRead_{};
    std::atomic<int> awake_{0};  // helpers waiting awake for a replay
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

void ExpectDrawingIn(int microseconds)
{
    if (DrawingThreads() > 1) {
        ThePool().ExpectIn(std::chrono::microseconds(microseconds));
    }
}

bool ForEachOnThreads(int count, void (*work)(void* context, int item, int thread), void* context)
{
    if (count <= 0) {
        return false;
    }
    if (DrawingThreads() > 1 && count > 1 && ThePool().Run(count, work, context)) {
        return true;
    }
    for (int item = 0; item < count; item++) {
        work(context, item, 0);
    }
    return false;
}

}  // namespace gdi
