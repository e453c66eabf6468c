// What the SDL backend tells about itself when asked to, for tests that watch the real
// program from outside: a trace of its surfaces and frames (ZANSO_TRACE=FILE), and a
// self-test that drives the program from inside on displays where no outside tool can
// send it input (ZANSO_SELFTEST=menu,dialog,close). Both are off unless their variable is set.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "backend.h"

namespace backend {

// One line per happening, flushed at once so that a reader sees it while the program runs:
// "driver NAME", "create ID KIND", "show ID", "hide ID", "destroy ID", "present ID", "copy ID"
// (pixels moved inside the window by the display),
// "pixels ID WxH" (the buffer's size in the display's pixels, when it changes), "icon ID WxH",
// "cursor 0 arrow" or "cursor 0 WxH+HOTX+HOTY" (when the cursor changes), "drop ID COUNT".
class SdlTrace {
public:
    SdlTrace();
    ~SdlTrace();
    SdlTrace(const SdlTrace&) = delete;
    SdlTrace& operator=(const SdlTrace&) = delete;

    bool Enabled() const { return file_ != nullptr; }
    void Line(const char* what, SurfaceId id, const char* detail = nullptr);

private:
    std::FILE* file_ = nullptr;
};

// Steps through a fixed script once the main window has shown its first frame: opens the
// Edit menu by Alt+E and closes it by Escape, opens the map size dialog from the same menu
// and closes it by Escape, then asks the main window to close. Each step waits for the
// surfaces of the one before, so the script runs at the program's own pace.
class SdlSelfTest {
public:
    SdlSelfTest();

    bool Enabled() const { return !steps_.empty(); }
    void Created(SurfaceId id, SurfaceKind kind);
    void Shown(SurfaceId id, bool shown);
    void Destroyed(SurfaceId id);
    void Presented(SurfaceId id);
    // Appends the events of the step now due, if any, to the queue.
    void Feed(std::deque<Event>* pending);

private:
    enum class Wait { MainFrame, PopupFrame, PopupGone, DialogFrame, DialogGone, Nothing };
    void Keys(std::deque<Event>* pending, SurfaceId target, const std::vector<int>& vks) const;

    std::vector<std::string> steps_;  // what is left of the script
    Wait waiting_ = Wait::MainFrame;
    bool due_ = false;  // the awaited happening came and the next step may go
    SurfaceId main_ = 0;
    SurfaceId popup_ = 0;
    SurfaceId dialog_ = 0;
    std::vector<std::pair<SurfaceId, SurfaceKind>> kinds_;
};

}  // namespace backend
