// The nested message loop that every modal part of the layer runs on the one thread: dialogs,
// message boxes and, later, popup menus. Layer-internal.
#pragma once

#include <windows.h>

#include <functional>

namespace user {

struct ModalLoop {
    // Asked before every message; the loop ends as soon as it says so.
    std::function<bool()> ended;
    // Offered each message first; true means it was handled and is not dispatched.
    std::function<bool(MSG&)> filter;
    // Called each time the queue has run dry and the frames have been presented, before
    // the loop waits.
    std::function<void()> idle;
};

// Runs the loop until `ended` holds. A quit message ends it early and is posted again for the
// loop outside; the result is then false.
bool RunModalLoop(const ModalLoop& loop);

}  // namespace user
