// The headless backend and the lockstep between the test thread and the program thread.
#include "headless.h"

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace headless {

namespace {

backend::Event MakeEvent(backend::Event::Type type, backend::SurfaceId surface)
{
    backend::Event e;
    e.type = type;
    e.surface = surface;
    return e;
}

// One window in memory. The frame holds width x height pixels without gaps between rows, so pixel
// (x, y) lies at y * width + x; Resize has to change the frame and the size together.
struct Surface {
    backend::SurfaceDesc desc;
    bool visible = false;
    std::vector<uint32_t> frame;  // what was presented, the surface's size
    int presents = 0;
    CursorImage icon;
};

// A display in memory. Calls from the program change surfaces, stacking and focus at once, while
// input reaches it only as events queued by Push and taken out by WaitEvent. The test functions
// further down work directly on the same members, which is why these are public.
class HeadlessBackend final : public backend::Backend {
public:
    bool Init(std::string*) override { return true; }
    void Shutdown() override
    {
        surfaces_.clear();
        stacking_.clear();
    }

    backend::SurfaceId CreateSurface(const backend::SurfaceDesc& desc) override
    {
        // Ids count up from 1, which keeps 0 free to mean no surface.
        backend::SurfaceId id = nextId_++;
        auto surface = std::make_unique<Surface>();
        surface->desc = desc;
        surface->desc.width = std::max(desc.width, 0);
        surface->desc.height = std::max(desc.height, 0);
        surface->frame.assign(static_cast<size_t>(surface->desc.width) * surface->desc.height, 0);
        surfaces_.emplace_back(id, std::move(surface));
        // A new surface goes on top of the stacking order even while hidden; SurfaceAt skips it
        // until it is shown.
        stacking_.push_back(id);
        return id;
    }

    void DestroySurface(backend::SurfaceId id) override
    {
        std::erase_if(surfaces_, [id](const auto& s) { return s.first == id; });
        std::erase(stacking_, id);
        // The focus is dropped without a FocusOut, as the surface that would receive it is gone.
        // Clearing the grab lets PointerTarget go back to the surface under the pointer.
        if (focused_ == id) {
            focused_ = 0;
        }
        if (grabbed_ == id) {
            grabbed_ = 0;
        }
    }

    // A move made by the program queues neither Moved nor Resize; only ResizeSurface, which plays
    // the user, reports a new size.
    void MoveSurface(backend::SurfaceId id, int x, int y, int width, int height) override
    {
        if (Surface* s = Find(id)) {
            s->desc.x = x;
            s->desc.y = y;
            Resize(s, width, height);
        }
    }

    void ShowSurface(backend::SurfaceId id, bool show) override
    {
        Surface* s = Find(id);
        if (s == nullptr) {
            return;
        }
        s->visible = show;
        // A window system gives a newly shown window the focus; popups never take it.
        if (show && s->desc.kind != backend::SurfaceKind::Popup) {
            Raise(id);
        } else if (!show && focused_ == id) {
            // Hiding the focused surface hands the focus to its owner, as when a dialog closes.
            // With owner 0 nothing gets the focus and only a FocusOut is queued.
            SetFocusSurface(s->desc.owner);
        }
    }

    void SetTitle(backend::SurfaceId id, const std::string& title) override
    {
        if (Surface* s = Find(id)) {
            s->desc.title = title;
        }
    }

    void SetIcon(backend::SurfaceId id, const uint32_t* argb, int width, int height) override
    {
        if (Surface* s = Find(id)) {
            // The old icon goes first, so null pixels or an empty size leave the surface without
            // one.
            s->icon = CursorImage{};
            if (argb != nullptr && width > 0 && height > 0) {
                s->icon.argb.assign(argb, argb + static_cast<size_t>(width) * height);
                s->icon.width = width;
                s->icon.height = height;
            }
        }
    }

    void Present(backend::SurfaceId id, const uint32_t* pixels, int width, int height, int stride,
                 const std::vector<backend::Rect>& dirty) override
    {
        Surface* s = Find(id);
        if (s == nullptr || pixels == nullptr) {
            return;
        }
        // Counts each call for a known surface with pixels, even when the dirty list is empty.
        s->presents++;
        // Frame and surface may differ in size, so only the part they share counts: a frame 300
        // wide on a surface 200 wide is limited to 200 columns.
        int w = std::min(width, s->desc.width);
        int h = std::min(height, s->desc.height);
        // Only the dirty rectangles reach the screen, exactly as on a real display, so a
        // window manager that forgets one shows stale pixels here too.
        for (const backend::Rect& r : dirty) {
            int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
            int x1 = std::min(r.x + r.width, w), y1 = std::min(r.y + r.height, h);
            for (int y = y0; y < y1; y++) {
                std::copy(pixels + static_cast<size_t>(y) * stride + x0,
                          pixels + static_cast<size_t>(y) * stride + x1,
                          s->frame.begin() + static_cast<size_t>(y) * s->desc.width + x0);
            }
        }
    }

    void SetCursor(const uint32_t* argb, int width, int height, int hotX, int hotY) override
    {
        // Null pixels leave an empty image, which stands for the system arrow.
        cursor_ = CursorImage{};
        if (argb != nullptr && width > 0 && height > 0) {
            cursor_.argb.assign(argb, argb + static_cast<size_t>(width) * height);
            // The temporary takes its own copy of the pixels before the assignment replaces
            // cursor_, so cursor_ can appear on both sides.
            cursor_ = CursorImage{cursor_.argb, width, height, hotX, hotY};
        }
    }

    void Raise(backend::SurfaceId id) override
    {
        if (Find(id) == nullptr) {
            return;
        }
        // The end of stacking_ is the top. Taking the id out first keeps it in the list once.
        std::erase(stacking_, id);
        stacking_.push_back(id);
        SetFocusSurface(id);
    }

    void ScreenSize(int* width, int* height) override
    {
        *width = SCREEN_WIDTH;
        *height = SCREEN_HEIGHT;
    }

    void PointerPosition(int* x, int* y) override
    {
        *x = pointerX_;
        *y = pointerY_;
    }

    void EnableTextInput(bool enable) override { textInput_ = enable; }

    bool WaitEvent(backend::Event* event, int timeoutMs, const std::vector<int>& extraFds) override;

    // The clock moves only through AdvanceClock, so time-outs do not depend on how fast the test
    // runs.
    uint32_t Ticks() override { return clock_; }

    // --- test side ---

    Surface* Find(backend::SurfaceId id)
    {
        for (auto& [sid, s] : surfaces_) {
            if (sid == id) {
                return s.get();
            }
        }
        return nullptr;
    }

    // Keeps the pixels that the old and new sizes share, anchored at the top left, and fills the
    // rest with 0, black. Going from 4 x 4 to 6 x 2 keeps four columns of two rows. Negative sizes
    // become 0.
    void Resize(Surface* s, int width, int height)
    {
        width = std::max(width, 0);
        height = std::max(height, 0);
        if (width == s->desc.width && height == s->desc.height) {
            return;
        }
        std::vector<uint32_t> frame(static_cast<size_t>(width) * height, 0);
        for (int y = 0; y < std::min(height, s->desc.height); y++) {
            for (int x = 0; x < std::min(width, s->desc.width); x++) {
                frame[static_cast<size_t>(y) * width + x] =
                    s->frame[static_cast<size_t>(y) * s->desc.width + x];
            }
        }
        s->frame = std::move(frame);
        s->desc.width = width;
        s->desc.height = height;
    }

    // Queues FocusOut for the old surface before FocusIn for the new one. An id of 0 takes the
    // focus away from everything, and a surface that already has it gets no events.
    void SetFocusSurface(backend::SurfaceId id)
    {
        if (focused_ == id) {
            return;
        }
        if (focused_ != 0) {
            Push(MakeEvent(backend::Event::FocusOut, focused_));
        }
        focused_ = id;
        if (id != 0) {
            Push(MakeEvent(backend::Event::FocusIn, id));
        }
    }

    // The topmost visible surface under a screen point, or 0.
    backend::SurfaceId SurfaceAt(int x, int y)
    {
        // Walks from the top down, since stacking_ runs from bottom to top.
        for (auto it = stacking_.rbegin(); it != stacking_.rend(); ++it) {
            Surface* s = Find(*it);
            // Right and bottom edges are outside: a surface at x 10 with width 5 covers columns 10
            // to 14.
            if (s != nullptr && s->visible && x >= s->desc.x && y >= s->desc.y &&
                x < s->desc.x + s->desc.width && y < s->desc.y + s->desc.height) {
                return *it;
            }
        }
        return 0;
    }

    // The surface that pointer events go to: the one holding the implicit grab of a pressed
    // button, else the one under the pointer.
    backend::SurfaceId PointerTarget() { return grabbed_ != 0 ? grabbed_ : SurfaceAt(pointerX_, pointerY_); }

    // Turns the screen position into surface pixels. During a grab the result can lie outside the
    // surface: with the surface at (100, 50) and the pointer at (90, 60) the event carries (-10,
    // 10).
    backend::Event PointerEvent(backend::Event::Type type, backend::SurfaceId id)
    {
        backend::Event e;
        e.type = type;
        e.surface = id;
        if (Surface* s = Find(id)) {
            e.x = pointerX_ - s->desc.x;
            e.y = pointerY_ - s->desc.y;
        }
        e.buttons = buttons_;
        return e;
    }

    void Push(backend::Event event) { events_.push_back(std::move(event)); }

    // Each Surface is allocated on its own, so a pointer from Find stays valid while other
    // surfaces are added or removed.
    std::vector<std::pair<backend::SurfaceId, std::unique_ptr<Surface>>> surfaces_;
    std::vector<backend::SurfaceId> stacking_;
    std::deque<backend::Event> events_;
    backend::SurfaceId nextId_ = 1;
    backend::SurfaceId focused_ = 0;
    // Set by Press and cleared when the last button goes up or the surface is destroyed; 0 when no
    // surface holds the pointer.
    backend::SurfaceId grabbed_ = 0;
    int pointerX_ = 0, pointerY_ = 0, buttons_ = 0;
    bool textInput_ = false;
    uint32_t clock_ = 1000;
    CursorImage cursor_;
};

// The lockstep between the two threads. `programTurn` says whose turn it is; the one whose
// turn it is not waits on the condition variable, so exactly one of them runs at a time.
struct Lockstep {
    std::mutex mutex;
    std::condition_variable changed;
    bool programTurn = false;
    bool started = false;
    bool finished = false;
    int exitCode = 0;
    // Lets WaitEvent tell the program's thread from the test's, as only the program may park
    // there.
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

// The one display that both threads use. It has no lock of its own and depends on the turns kept
// in Lockstep.
HeadlessBackend& Instance()
{
    static HeadlessBackend instance;
    return instance;
}

Lockstep& Step()
{
    static Lockstep* step = new Lockstep;  // never destroyed: the program thread may outlive main
    return *step;
}

// Delivers the next queued event, and hands the turn to the test once the queue is empty and the
// time-out has not passed. For the program this is the point where it counts as idle.
bool HeadlessBackend::WaitEvent(backend::Event* event, int timeoutMs, const std::vector<int>&)
{
    Lockstep& step = Step();
    // Measured on the test's clock: a time-out of 50 at clock 1000 ends at 1050. A negative
    // time-out is counted as 0 here, but the check below never applies the deadline to it.
    uint64_t deadline = static_cast<uint64_t>(clock_) + static_cast<uint64_t>(std::max(timeoutMs, 0));
    for (;;) {
        // The queue comes before the time-out, so a call with time-out 0 still gets an event that
        // is already waiting.
        if (!events_.empty()) {
            *event = std::move(events_.front());
            events_.pop_front();
            return true;
        }
        if (timeoutMs == 0 || (timeoutMs > 0 && clock_ >= deadline)) {
            return false;
        }
        // Before the start, or on another thread, there is no turn to hand over, and waiting for
        // one could block for good.
        if (!step.started || std::this_thread::get_id() != step.programThread) {
            return false;
        }
        std::unique_lock lock(step.mutex);
        // Passes the turn to the test and sleeps until RunUntilIdle gives it back. The condition
        // is checked on each wake-up, so a wake-up without the turn does not let the program run.
        step.programTurn = false;
        step.changed.notify_all();
        step.changed.wait(lock, [&] { return step.programTurn; });
        // The test may have changed the program's state while it was parked (an invalidation,
        // say); hand control back so the program looks at its queue again.
        if (events_.empty()) {
            return false;
        }
    }
}

// Starts the program on its own thread and returns when it first parks in WaitEvent or when its
// entry point has returned. The backend is selected before the thread exists, so the program finds
// it from its first call.
void Launch(std::function<int()> entry)
{
    Lockstep& step = Step();
    backend::Select(&Instance());
    step.started = true;
    // Set before the thread is created, so the new thread finds it is its turn and does not wait.
    step.programTurn = true;
    step.thread = std::thread([entry = std::move(entry)] {
        Lockstep& s = Step();
        {
            std::unique_lock lock(s.mutex);
            s.programThread = std::this_thread::get_id();
            s.changed.wait(lock, [&] { return s.programTurn; });
        }
        int code = entry();
        // The result and the turn change under one lock, so a test that sees the turn come back
        // also sees finished and the exit code.
        std::lock_guard lock(s.mutex);
        s.exitCode = code;
        s.finished = true;
        s.programTurn = false;
        s.changed.notify_all();
    });
    std::unique_lock lock(step.mutex);
    step.changed.notify_all();
    step.changed.wait(lock, [&] { return !step.programTurn; });
    // A program that ended without parking has its thread joined here; otherwise the thread stays
    // parked until RunUntilIdle.
    if (step.finished) {
        lock.unlock();
        step.thread.join();
    }
}

}  // namespace

backend::Backend* Install()
{
    backend::Select(&Instance());
    return &Instance();
}

void StartWith(std::function<int()> entry)
{
    Launch(std::move(entry));
}

// Gives the program the turn and returns when it parks again or ends. Queued events are handled
// first; the first wait that finds no event then parks. If the queue is still empty at the next
// turn, that wait returns false, so the program can look at its own state before it parks again.
void RunUntilIdle()
{
    Lockstep& step = Step();
    // Without a running program nothing would ever give the turn back, so the input functions then
    // only queue their events.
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

// The position is stored first, as the target depends on it. Over no surface there is no event,
// but the program still gets its turn. Crossing from one surface to another queues no
// PointerLeave; LeavePointer does that.
void MovePointer(int x, int y)
{
    HeadlessBackend& b = Instance();
    b.pointerX_ = x;
    b.pointerY_ = y;
    if (backend::SurfaceId id = b.PointerTarget()) {
        b.Push(b.PointerEvent(backend::Event::PointerMove, id));
    }
    RunUntilIdle();
}

void Press(int button)
{
    HeadlessBackend& b = Instance();
    // Found before the grab changes, so a second button pressed during a drag goes to the surface
    // that holds the grab.
    backend::SurfaceId id = b.PointerTarget();
    b.buttons_ |= button;
    if (id != 0) {
        b.grabbed_ = id;
        // A press raises and focuses its surface, except a popup: menus never take the focus.
        const Surface* pressed = b.Find(id);
        if (b.focused_ != id && pressed != nullptr && pressed->desc.kind != backend::SurfaceKind::Popup) {
            // Raising comes before the ButtonDown is queued, so the program sees the focus change
            // first and then the press.
            b.Raise(id);
        }
        backend::Event e = b.PointerEvent(backend::Event::ButtonDown, id);
        e.button = button;
        b.Push(e);
    }
    RunUntilIdle();
}

void Release(int button)
{
    HeadlessBackend& b = Instance();
    backend::SurfaceId id = b.PointerTarget();
    // Cleared before the event is built, so ButtonUp lists only the buttons still held.
    b.buttons_ &= ~button;
    if (id != 0) {
        backend::Event e = b.PointerEvent(backend::Event::ButtonUp, id);
        e.button = button;
        b.Push(e);
    }
    // The grab ends only with the last button: after left and right go down, releasing left leaves
    // the pointer with the same surface.
    if (b.buttons_ == 0) {
        b.grabbed_ = 0;
    }
    RunUntilIdle();
}

void Click(int x, int y, int button)
{
    MovePointer(x, y);
    Press(button);
    Release(button);
}

void LeavePointer(backend::SurfaceId surface)
{
    Instance().Push(MakeEvent(backend::Event::PointerLeave, surface));
    RunUntilIdle();
}

void Wheel(int delta)
{
    HeadlessBackend& b = Instance();
    if (backend::SurfaceId id = b.PointerTarget()) {
        backend::Event e = b.PointerEvent(backend::Event::Wheel, id);
        e.wheel = delta;
        b.Push(e);
    }
    RunUntilIdle();
}

namespace {
// Keys go to the surface that has the focus when they are queued, not when the program reads them.
// Without a focus the event carries surface 0.
void PushKey(backend::Event::Type type, int vk)
{
    HeadlessBackend& b = Instance();
    backend::Event e = MakeEvent(type, b.focused_);
    e.vk = vk;
    b.Push(e);
}
}  // namespace

void KeyDown(int vk)
{
    PushKey(backend::Event::KeyDown, vk);
    RunUntilIdle();
}

void KeyUp(int vk)
{
    PushKey(backend::Event::KeyUp, vk);
    RunUntilIdle();
}

// Queues the whole chord before the program runs. Bit 1 of modifiers is Control, 2 is Shift and 4
// is Alt; with 3 the order is Control down, Shift down, key down, key up, Shift up, Control up.
void Key(int vk, int modifiers)
{
    const int order[] = {VK_CONTROL, VK_SHIFT, VK_MENU};
    for (int i = 0; i < 3; i++) {
        if (modifiers & (1 << i)) {
            PushKey(backend::Event::KeyDown, order[i]);
        }
    }
    PushKey(backend::Event::KeyDown, vk);
    PushKey(backend::Event::KeyUp, vk);
    for (int i = 2; i >= 0; i--) {
        if (modifiers & (1 << i)) {
            PushKey(backend::Event::KeyUp, order[i]);
        }
    }
    RunUntilIdle();
}

// Sends the string as one Text event without key events; KeyDown, KeyUp and Key in turn produce no
// text.
void Type(const std::string& utf8)
{
    HeadlessBackend& b = Instance();
    backend::Event e = MakeEvent(backend::Event::Text, b.focused_);
    e.text = utf8;
    b.Push(e);
    RunUntilIdle();
}

void DropFiles(backend::SurfaceId surface, int x, int y, const std::vector<std::string>& paths)
{
    backend::Event e = MakeEvent(backend::Event::DropFiles, surface);
    e.x = x;
    e.y = y;
    e.files = paths;
    Instance().Push(e);
    RunUntilIdle();
}

// Plays a resize by the user: the surface changes first, then the event reports the size it really
// got, so a width of -5 arrives as 0. The event is sent even when the size stays the same.
void ResizeSurface(backend::SurfaceId surface, int width, int height)
{
    HeadlessBackend& b = Instance();
    if (Surface* s = b.Find(surface)) {
        b.Resize(s, width, height);
        backend::Event e = MakeEvent(backend::Event::Resize, surface);
        e.width = s->desc.width;
        e.height = s->desc.height;
        b.Push(e);
    }
    RunUntilIdle();
}

void RequestClose(backend::SurfaceId surface)
{
    Instance().Push(MakeEvent(backend::Event::CloseRequest, surface));
    RunUntilIdle();
}

// Moves the clock in one jump, then lets the program run. From 1000, a step of 100 shows it 1100
// and none of the values between, so a test that needs those takes smaller steps.
void AdvanceClock(uint32_t ms)
{
    Instance().clock_ += ms;
    RunUntilIdle();
}

// Lists surfaces from bottom to top, hidden ones included.
std::vector<SurfaceInfo> Surfaces()
{
    HeadlessBackend& b = Instance();
    std::vector<SurfaceInfo> list;
    for (backend::SurfaceId id : b.stacking_) {
        SurfaceInfo info;
        GetSurface(id, &info);
        list.push_back(info);
    }
    return list;
}

// Fills *info with a copy of the present state; for an unknown id it gives false and leaves *info
// as it was.
bool GetSurface(backend::SurfaceId id, SurfaceInfo* info)
{
    Surface* s = Instance().Find(id);
    if (s == nullptr) {
        return false;
    }
    *info = SurfaceInfo{id,        s->desc.kind,  s->desc.owner,  s->desc.title, s->desc.x,
                        s->desc.y, s->desc.width, s->desc.height, s->visible};
    return true;
}

// Needs the exact title and also finds hidden surfaces. When several share it, the lowest in the
// stacking order is returned.
backend::SurfaceId FindSurface(const std::string& title)
{
    for (const SurfaceInfo& info : Surfaces()) {
        if (info.title == title) {
            return info.id;
        }
    }
    return 0;
}

// Converts in place: (3, 4) on a surface at (100, 50) becomes (103, 54). An unknown id leaves the
// point as it was.
void SurfaceToScreen(backend::SurfaceId id, int* x, int* y)
{
    if (Surface* s = Instance().Find(id)) {
        *x += s->desc.x;
        *y += s->desc.y;
    }
}

// Reads what has been presented, not what the program has drawn since. Points outside and unknown
// surfaces give 0, which is also the value of a black pixel.
uint32_t Pixel(backend::SurfaceId surface, int x, int y)
{
    Surface* s = Instance().Find(surface);
    if (s == nullptr || x < 0 || y < 0 || x >= s->desc.width || y >= s->desc.height) {
        return 0;
    }
    return s->frame[static_cast<size_t>(y) * s->desc.width + x];
}

int PresentCount(backend::SurfaceId surface)
{
    Surface* s = Instance().Find(surface);
    return s != nullptr ? s->presents : 0;
}

CursorImage CurrentCursor()
{
    return Instance().cursor_;
}

CursorImage SurfaceIcon(backend::SurfaceId surface)
{
    Surface* s = Instance().Find(surface);
    return s != nullptr ? s->icon : CursorImage{};
}

backend::SurfaceId FocusedSurface()
{
    return Instance().focused_;
}

// Writes the presented frame as a PNG. A surface without area gives false before any file is
// created.
bool SavePicture(backend::SurfaceId surface, const std::string& path)
{
    Surface* s = Instance().Find(surface);
    if (s == nullptr || s->desc.width == 0 || s->desc.height == 0) {
        return false;
    }
    std::vector<uint8_t> png = EncodePng(s->frame.data(), s->desc.width, s->desc.height, s->desc.width);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // The file is closed whether or not the write succeeded, and a failing close counts too, since
    // buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && ok;
}

bool Finished()
{
    return Step().finished;
}
// Stays 0 until the entry point has returned, so Finished tells whether the value is a result.
int ExitCode()
{
    return Step().exitCode;
}

}  // namespace headless
