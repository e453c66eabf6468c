// The headless backend's test API (headless.h): starting a program, input as a user gives it,
// and what the display shows. Input goes into the display's event queue and each call then
// lets the program run until it is idle again.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "headless.h"
#include "headless_backend_internal.h"
#include "lockstep_internal.h"

namespace headless {

namespace {

// Only queues the event and leaves RunUntilIdle to the caller, so that Key can line up a whole
// chord before the program sees its first event.
void PushKey(backend::Event::Type type, int vk)
{
    HeadlessBackend& b = Instance();
    backend::Event e = MakeEvent(type, b.KeyboardTarget());
    e.vk = vk;
    b.Push(e);
}

// The mkdtemp template below begins with the same text. If the two differed, a child process would
// not recognise the inherited directory and would make one of its own.
constexpr char PRIVATE_RUNTIME_PREFIX[] = "/tmp/zanso-headless-";

// Empty until this process has made a directory, which is how the functions below tell an own
// directory from an inherited one.
std::string& PrivateRuntimeDir()
{
    static std::string* dir = new std::string;
    return *dir;
}

void RemovePrivateRuntimeDir()
{
    // The overload with an error code does not throw for a file system error, which in an exit
    // handler would end the process abnormally.
    std::error_code ignored;
    std::filesystem::remove_all(PrivateRuntimeDir(), ignored);
}

// Copies of the program in other tests must not find this one's windows, so each test
// process gets a runtime directory of its own. The processes a test starts inherit it and
// keep it, so that they do find the test's program.
void UsePrivateRuntimeDir()
{
    const char* inherited = getenv("XDG_RUNTIME_DIR");
    // A second call changes nothing, and neither does a call in a child: an inherited
    // /tmp/zanso-headless-Ab12Cd is kept, while a session's /run/user/1000 is replaced.
    if (!PrivateRuntimeDir().empty() ||
        (inherited != nullptr &&
         strncmp(inherited, PRIVATE_RUNTIME_PREFIX, strlen(PRIVATE_RUNTIME_PREFIX)) == 0)) {
        return;
    }
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char name[] = "/tmp/zanso-headless-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        return;
    }
    PrivateRuntimeDir() = name;
    setenv("XDG_RUNTIME_DIR", name, 1);
    // Registered only by the process that made the directory; one that merely inherited it must
    // not remove it while others use it.
    atexit(RemovePrivateRuntimeDir);
}

}  // namespace

// Unsetting the variable hides an inherited directory, so that UsePrivateRuntimeDir makes a new
// one. When this process already has its own, the variable must stay, because UsePrivateRuntimeDir
// would return early and leave it unset.
void UseOwnRuntimeDir()
{
    if (PrivateRuntimeDir().empty()) {
        unsetenv("XDG_RUNTIME_DIR");
    }
    UsePrivateRuntimeDir();
}

backend::Backend* Install()
{
    UsePrivateRuntimeDir();
    backend::Select(&Instance());
    return &Instance();
}

void StartWith(std::function<int()> entry)
{
    // Comes before the program thread exists, since it may change the environment and selects the
    // backend the program will use.
    Install();
    RunOnProgramThread(std::move(entry));
}

// The position is stored even when no surface is there to get the event, so a later Press or Wheel
// starts from it.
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
    backend::SurfaceId id = b.PointerTarget();
    b.buttons_ |= button;
    if (id != 0) {
        b.grabbed_ = id;
        // A press raises and focuses its surface, except a popup: menus never take the focus.
        const Surface* pressed = b.Find(id);
        // Raise comes before the ButtonDown is queued, so whatever events it queues reach the
        // program ahead of the press.
        if (b.focused_ != id && pressed != nullptr && pressed->desc.kind != backend::SurfaceKind::Popup) {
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
    // Looked up while grabbed_ is still set, as the grab may end below.
    backend::SurfaceId id = b.PointerTarget();
    b.buttons_ &= ~button;
    if (id != 0) {
        backend::Event e = b.PointerEvent(backend::Event::ButtonUp, id);
        e.button = button;
        b.Push(e);
    }
    // The grab lasts until the last button is up: with buttons_ at 3, releasing 1 leaves 2 and
    // keeps it, and releasing 2 then clears it.
    if (b.buttons_ == 0) {
        b.grabbed_ = 0;
    }
    RunUntilIdle();
}

// The program runs to idle after each of the three steps, so a surface opened by the press already
// exists when the release is aimed.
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

// Bits 1, 2 and 4 of modifiers stand for Ctrl, Shift and Alt, released in reverse order. With 3
// the queue gets Ctrl down, Shift down, vk down, vk up, Shift up, Ctrl up, all before the program
// runs.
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

// The whole string travels in one Text event, with no key events around it.
void Type(const std::string& utf8)
{
    HeadlessBackend& b = Instance();
    backend::Event e = MakeEvent(backend::Event::Text, b.KeyboardTarget());
    e.text = utf8;
    b.Push(e);
    RunUntilIdle();
}

void Compose(const std::string& utf8, int cursor)
{
    HeadlessBackend& b = Instance();
    backend::Event e = MakeEvent(backend::Event::Composition, b.KeyboardTarget());
    e.text = utf8;
    // A composition event carries its cursor in the x field.
    e.x = cursor;
    b.Push(e);
    RunUntilIdle();
}

backend::Rect TextInputArea(backend::SurfaceId* surface)
{
    HeadlessBackend& b = Instance();
    *surface = b.textInputSurface_;
    return b.textInputArea_;
}

void FocusFollowsPointer()
{
    HeadlessBackend& b = Instance();
    b.SetFocusSurface(0);
    b.focusFollowsPointer_ = true;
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

void ResizeSurface(backend::SurfaceId surface, int width, int height)
{
    HeadlessBackend& b = Instance();
    if (Surface* s = b.Find(surface)) {
        b.Resize(s, width, height);
        backend::Event e = MakeEvent(backend::Event::Resize, surface);
        // Read back after Resize rather than taken from the arguments, so the event reports the
        // size the surface really has.
        e.width = s->desc.width;
        e.height = s->desc.height;
        b.Push(e);
    }
    RunUntilIdle();
}

// Only asks: the surface stays until the program answers by destroying it.
void RequestClose(backend::SurfaceId surface)
{
    Instance().Push(MakeEvent(backend::Event::CloseRequest, surface));
    RunUntilIdle();
}

void Expose(backend::SurfaceId surface)
{
    Instance().Push(MakeEvent(backend::Event::Expose, surface));
    RunUntilIdle();
}

void MinimizeSurface(backend::SurfaceId surface)
{
    Instance().Push(MakeEvent(backend::Event::Minimized, surface));
    RunUntilIdle();
}

void RestoreSurface(backend::SurfaceId surface)
{
    Instance().Push(MakeEvent(backend::Event::Restored, surface));
    RunUntilIdle();
}

void FocusElsewhere()
{
    Instance().SetFocusSurface(0);
    RunUntilIdle();
}

// Waits in real time on the test thread while the program stays parked, and wakes it only if a
// descriptor became readable. False means a timeout or a finished program.
bool WaitForOtherProcesses(int timeoutMs)
{
    if (Finished() || !AnyReadable(Instance().waitFds_, timeoutMs)) {
        return false;
    }
    RunUntilIdle();
    return true;
}

// The program is parked during the change, so it sees one jump: 500 ms at once is not the same as
// ten steps of 50.
void AdvanceClock(uint32_t ms)
{
    Instance().clock_ += ms;
    RunUntilIdle();
}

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

// On false, info is left untouched.
bool GetSurface(backend::SurfaceId id, SurfaceInfo* info)
{
    Surface* s = Instance().Find(id);
    if (s == nullptr) {
        return false;
    }
    *info = SurfaceInfo{id,        s->desc.kind,  s->desc.owner,  s->desc.title, s->desc.x,
                        s->desc.y, s->desc.width, s->desc.height, s->visible};
    info->resizable = s->desc.resizable;
    info->list = s->desc.list;
    info->enabled = s->enabled;
    return true;
}

// Titles must match exactly; among equal ones the first in stacking_ order wins, and 0 means none.
backend::SurfaceId FindSurface(const std::string& title)
{
    for (const SurfaceInfo& info : Surfaces()) {
        if (info.title == title) {
            return info.id;
        }
    }
    return 0;
}

// Adds to the values passed in: for a surface at (100, 50), the point (5, 7) becomes (105, 57). An
// unknown id leaves them unchanged.
void SurfaceToScreen(backend::SurfaceId id, int* x, int* y)
{
    if (Surface* s = Instance().Find(id)) {
        *x += s->desc.x;
        *y += s->desc.y;
    }
}

uint32_t Pixel(backend::SurfaceId surface, int x, int y)
{
    Surface* s = Instance().Find(surface);
    if (s == nullptr || x < 0 || y < 0 || x >= s->desc.width || y >= s->desc.height) {
        return 0;
    }
    // Rows follow each other without padding, so in a surface 200 wide the pixel (3, 2) is at
    // index 403.
    return s->frame[static_cast<size_t>(y) * s->desc.width + x];
}

int PresentCount(backend::SurfaceId surface)
{
    Surface* s = Instance().Find(surface);
    return s != nullptr ? s->presents : 0;
}

int CopyCount(backend::SurfaceId surface)
{
    Surface* s = Instance().Find(surface);
    return s != nullptr ? s->copies : 0;
}

long long PresentedPixels(backend::SurfaceId surface)
{
    Surface* s = Instance().Find(surface);
    return s != nullptr ? s->presentedPixels : 0;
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
    // fclose comes first so that the file is closed even after a short write; its result counts
    // because buffered data may fail only when flushed.
    return std::fclose(file) == 0 && ok;
}

}  // namespace headless
