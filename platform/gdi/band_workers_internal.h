// Drawing spread over the processor's cores: the bands of a large replay go to a few threads
// that wait for work without costing anything while they wait.
#pragma once

namespace gdi {

// How many threads share a replay, the caller's among them: one per core up to twelve, or what
// ZANSO_GDI_THREADS (read once) asks for; 1 means the caller draws alone.
int DrawingThreads();

// Calls work(item, thread) for every item in [0, count) and returns when all have returned.
// `thread` in [0, DrawingThreads()) names the thread making the call, so that each can keep
// scratch space of its own; the caller is thread 0. Each thread starts on a share of
// neighbouring items of its own, the same share for the same count every time, so that the
// rows a thread drew last time are still in its core's cache; a thread done with its share
// takes the items left at the end of the others'. Fewer threads are asked while the system
// has other work for its cores, down to the caller alone. Returns whether other threads
// were asked.
bool ForEachOnThreads(int count, void (*work)(void* context, int item, int thread), void* context);

// A large replay is about to start: the threads wake now and wait for it for up to a
// millisecond without sleeping, so that it does not wait for them to wake (about a tenth
// of a millisecond here). Threads that see none go back to sleep.
void ExpectDrawing();

// A large replay is likely to start in about this many microseconds (a recording that took
// as long the last time has begun): thread 1 wakes now and sleeps again until shortly before,
// then wakes the others, so that neither the caller pays for waking them nor they spin
// through the recording.
void ExpectDrawingIn(int microseconds);

template <class F>
bool ForEachOnThreads(int count, F& f)
{
    return ForEachOnThreads(
        count, [](void* context, int item, int thread) { (*static_cast<F*>(context))(item, thread); }, &f);
}

}  // namespace gdi
