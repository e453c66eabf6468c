// The self-test script of the SDL backend (ZANSO_SELFTEST), which posts keys and a close
// request to the program's own queue. It exists for displays such as Wayland, where no outside
// tool may send input to another program's windows.
#include <windows.h>

#include <cstdlib>
#include <sstream>

#include "sdl_trace.h"

namespace backend {

SdlSelfTest::SdlSelfTest()
{
    const char* script = std::getenv("ZANSO_SELFTEST");
    if (script == nullptr) {
        return;
    }
    std::stringstream in(script);
    std::string step;
    while (std::getline(in, step, ',')) {
        if (step == "menu" || step == "dialog" || step == "close") {
            steps_.push_back(step);
        }
    }
}

void SdlSelfTest::Created(SurfaceId id, SurfaceKind kind)
{
    if (Enabled()) {
        kinds_.emplace_back(id, kind);
    }
}

void SdlSelfTest::Shown(SurfaceId id, bool shown)
{
    if (!shown && waiting_ == Wait::PopupGone && id == popup_) {
        due_ = true;
    }
}

void SdlSelfTest::Destroyed(SurfaceId id)
{
    if ((waiting_ == Wait::PopupGone && id == popup_) || (waiting_ == Wait::DialogGone && id == dialog_)) {
        due_ = true;
    }
}

void SdlSelfTest::Presented(SurfaceId id)
{
    if (!Enabled() || due_) {
        return;
    }
    SurfaceKind kind = SurfaceKind::Normal;
    bool known = false;
    for (const auto& [surface, k] : kinds_) {
        if (surface == id) {
            kind = k;
            known = true;
        }
    }
    if (!known) {
        return;
    }
    if (waiting_ == Wait::MainFrame && kind == SurfaceKind::Normal) {
        main_ = id;
        due_ = true;
    } else if (waiting_ == Wait::PopupFrame && kind == SurfaceKind::Popup) {
        popup_ = id;
        due_ = true;
    } else if (waiting_ == Wait::DialogFrame && kind == SurfaceKind::Dialog) {
        dialog_ = id;
        due_ = true;
    }
}

void SdlSelfTest::Keys(std::deque<Event>* pending, SurfaceId target, const std::vector<int>& vks) const
{
    // Each key goes down in turn and all come up in reverse order, as a chord is typed.
    for (int vk : vks) {
        Event down;
        down.type = Event::KeyDown;
        down.surface = target;
        down.vk = vk;
        pending->push_back(down);
    }
    for (auto it = vks.rbegin(); it != vks.rend(); ++it) {
        Event up;
        up.type = Event::KeyUp;
        up.surface = target;
        up.vk = *it;
        pending->push_back(up);
    }
}

void SdlSelfTest::Feed(std::deque<Event>* pending)
{
    if (!due_ || steps_.empty()) {
        return;
    }
    due_ = false;
    const std::string& step = steps_.front();
    if (waiting_ == Wait::MainFrame || waiting_ == Wait::PopupGone || waiting_ == Wait::DialogGone) {
        // The main window is idle: the next step starts.
        if (step == "menu") {
            Keys(pending, main_, {VK_MENU, 'E'});
            waiting_ = Wait::PopupFrame;
        } else if (step == "dialog") {
            Keys(pending, main_, {VK_MENU, 'E'});
            Keys(pending, main_, {'Z'});
            waiting_ = Wait::DialogFrame;
        } else {
            Event close;
            close.type = Event::CloseRequest;
            close.surface = main_;
            pending->push_back(close);
            waiting_ = Wait::Nothing;
            steps_.erase(steps_.begin());
        }
        popup_ = 0;
        dialog_ = 0;
    } else if (waiting_ == Wait::PopupFrame) {
        // The menu is up, and its keys go through the window that owns it.
        Keys(pending, main_, {VK_ESCAPE});
        waiting_ = Wait::PopupGone;
        steps_.erase(steps_.begin());
    } else if (waiting_ == Wait::DialogFrame) {
        Keys(pending, dialog_, {VK_ESCAPE});
        waiting_ = Wait::DialogGone;
        steps_.erase(steps_.begin());
    }
}

}  // namespace backend
