// The headless backend's display: surfaces in memory, a stacking order, a pointer and a
// keyboard focus that the test API moves, and a clock the test advances. The seam's side is
// in headless_backend.cpp; the test API (test_api.cpp) drives the state below it directly.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend.h"
#include "headless.h"

namespace headless {

struct Surface {
    backend::SurfaceDesc desc;
    bool visible = false;
    bool enabled = true;
    std::vector<uint32_t> frame;  // what was presented, the surface's size
    // The memory a frame is composed in, as a display's shared image: what it holds reaches
    // `frame` only through the dirty rectangles of a present.
    std::vector<uint32_t> memory;
    int memoryWidth = 0, memoryHeight = 0;
    int presents = 0;
    // Copies made on the display itself, and pixels presented, since the surface was made.
    int copies = 0;
    long long presentedPixels = 0;
    CursorImage icon;
};

class HeadlessBackend final : public backend::Backend {
public:
    // The seam (backend.h).
    bool Init(std::string* error) override;
    void Shutdown() override;
    backend::SurfaceId CreateSurface(const backend::SurfaceDesc& desc) override;
    void DestroySurface(backend::SurfaceId id) override;
    void MoveSurface(backend::SurfaceId id, int x, int y, int width, int height) override;
    void ShowSurface(backend::SurfaceId id, bool show) override;
    void SetTitle(backend::SurfaceId id, const std::string& title) override;
    void SetIcon(backend::SurfaceId id, const uint32_t* argb, int width, int height) override;
    void Present(backend::SurfaceId id, const uint32_t* pixels, int width, int height, int stride,
                 const std::vector<backend::Rect>& dirty) override;
    bool CopyArea(backend::SurfaceId id, const backend::Rect& area, int dx, int dy) override;
    uint32_t* SurfaceMemory(backend::SurfaceId id, int width, int height, int* stride) override;
    void SetCursor(const uint32_t* argb, int width, int height, int hotX, int hotY) override;
    void Raise(backend::SurfaceId id) override;
    void EnableSurface(backend::SurfaceId id, bool enabled) override;
    void ScreenSize(int* width, int* height) override;
    void PointerPosition(int* x, int* y) override;
    void EnableTextInput(bool enable) override;
    void SetTextInputArea(backend::SurfaceId id, const backend::Rect& area) override;
    // The tests drive the layer's own dialogs, never a desktop's.
    bool OffersDesktopServices() override { return false; }
    backend::Rect PopupArea(backend::SurfaceId) override
    {
        int width = 0, height = 0;
        ScreenSize(&width, &height);
        return backend::Rect{0, 0, width, height};
    }
    bool SetClipboardText(const std::string& text) override;
    bool GetClipboardText(std::string* text) override;
    bool WaitEvent(backend::Event* event, int timeoutMs, const std::vector<int>& extraFds) override;
    uint32_t Ticks() override;

    // What a real window system does by itself, here for the test API to call.
    Surface* Find(backend::SurfaceId id);
    void Resize(Surface* s, int width, int height);
    void SetFocusSurface(backend::SurfaceId id);
    // The topmost visible surface under a screen point, or 0.
    backend::SurfaceId SurfaceAt(int x, int y);
    // The surface that pointer events go to: the one holding the implicit grab of a pressed
    // button, else the one under the pointer.
    backend::SurfaceId PointerTarget();
    backend::Event PointerEvent(backend::Event::Type type, backend::SurfaceId id);
    void Push(backend::Event event);

    std::vector<std::pair<backend::SurfaceId, std::unique_ptr<Surface>>> surfaces_;
    std::vector<backend::SurfaceId> stacking_;
    std::deque<backend::Event> events_;
    backend::SurfaceId nextId_ = 1;
    backend::SurfaceId focused_ = 0;
    // No surface holds the keyboard and keys go to the one under the pointer.
    bool focusFollowsPointer_ = false;
    backend::SurfaceId KeyboardTarget();
    backend::SurfaceId grabbed_ = 0;
    int pointerX_ = 0, pointerY_ = 0, buttons_ = 0;
    bool textInput_ = false;
    backend::SurfaceId textInputSurface_ = 0;
    backend::Rect textInputArea_;
    // The test display's clipboard lives in memory, so copy and paste work as on a desktop.
    std::string clipboard_;
    uint32_t clock_ = 1000;
    std::vector<int> waitFds_;  // the extra descriptors of the program's last wait
    CursorImage cursor_;
};

// The one headless display of the process.
HeadlessBackend& Instance();

// Whether any of the descriptors becomes readable within timeoutMs of real time.
bool AnyReadable(const std::vector<int>& fds, int timeoutMs);

backend::Event MakeEvent(backend::Event::Type type, backend::SurfaceId surface);

}  // namespace headless
