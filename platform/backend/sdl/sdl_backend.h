// The backend of the real program: top-level surfaces are SDL windows on X11 or Wayland, frames
// go through SDL's window framebuffer, and SDL's events become backend events.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"
#include "sdl_trace.h"

struct SDL_Window;
struct SDL_Cursor;
union SDL_Event;

namespace backend {

class SdlBackend final : public Backend {
public:
    SdlBackend();
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    bool Init(std::string* error) override;
    void Shutdown() override;
    SurfaceId CreateSurface(const SurfaceDesc& desc) override;
    void DestroySurface(SurfaceId id) override;
    void MoveSurface(SurfaceId id, int x, int y, int width, int height) override;
    void ShowSurface(SurfaceId id, bool show) override;
    void SetTitle(SurfaceId id, const std::string& title) override;
    void SetIcon(SurfaceId id, const uint32_t* argb, int width, int height) override;
    void Present(SurfaceId id, const uint32_t* pixels, int width, int height, int stride,
                 const std::vector<Rect>& dirty) override;
    bool CopyArea(SurfaceId id, const Rect& area, int dx, int dy) override;
    uint32_t* SurfaceMemory(SurfaceId id, int width, int height, int* stride) override;
    void SetCursor(const uint32_t* argb, int width, int height, int hotX, int hotY) override;
    void Raise(SurfaceId id) override;
    void EnableSurface(SurfaceId id, bool enabled) override;
    void ScreenSize(int* width, int* height) override;
    void PointerPosition(int* x, int* y) override;
    void EnableTextInput(bool enable) override;
    void SetTextInputArea(SurfaceId id, const Rect& area) override;
    bool OffersDesktopServices() override { return initialised_; }
    Rect PopupArea(SurfaceId owner) override;
    bool SetClipboardText(const std::string& text) override;
    bool GetClipboardText(std::string* text) override;
    bool WaitEvent(Event* event, int timeoutMs, const std::vector<int>& extraFds) override;
    uint32_t Ticks() override;

    // The native window id of a surface (an X11 window), 0 when there is none; for tests that
    // look at the surface from outside.
    unsigned long NativeWindow(SurfaceId id);
    // How many distinct cursor images are held; for tests of the cursor cache.
    size_t CachedCursorCount() const { return cursors_.size(); }
    // Physical pixels per logical pixel, chosen at Init.
    int Scale() const { return scale_; }

private:
    struct Surface {
        SDL_Window* window = nullptr;
        int width = 0, height = 0;  // the size last requested or reported
        int x = 0, y = 0;           // the position last requested or reported
        bool popup = false;         // a menu or drop-down list, which never takes the keyboard
        bool dialog = false;        // a dialog or message box, which takes it when shown
        bool resizable = false;     // of a dialog: has a sizing frame
        bool disabled = false;      // takes no input: the dialogs it owns are modal
        SurfaceId owner = 0;        // the window a dialog or popup belongs to, or 0
        // The window surface's pixels last handed out by SurfaceMemory, or null.
        const void* memory = nullptr;
        void* copyGc = nullptr;  // the X11 graphics context of copies inside the window, once made
        int tracedWidth = 0, tracedHeight = 0;  // the buffer size the trace last told
        // A popup drawn into its owner's frame (sdl_compose.cpp), with no window of its own.
        bool composed = false;
        bool shown = false;      // of a composed popup: shown by the window manager
        bool presented = false;  // of a composed popup: its pixels hold a whole frame
        uint64_t order = 0;      // of a composed popup: when it was last shown or hidden
        // A composed popup's last frame, or, for a window popups are drawn into, its own last
        // frame of frameWidth x frameHeight, without them.
        std::vector<uint32_t> pixels;
        int frameWidth = 0, frameHeight = 0;
    };

    struct CursorImage {
        int width = 0, height = 0, hotX = 0, hotY = 0;
        std::vector<uint32_t> pixels;
        SDL_Cursor* cursor = nullptr;
    };

    Surface* Find(SurfaceId id);
    SurfaceId FromWindowId(uint32_t windowId) const;
    void FreeCursors();
    void TracePresent(SurfaceId id, Surface& surface);
    // Copies the dirty parts of a frame into the window's surface and shows them.
    void WriteFrame(SurfaceId id, Surface& surface, const uint32_t* pixels, int width, int height, int stride,
                    const std::vector<Rect>& dirty);

    // Popups drawn into their owner's frame (sdl_compose.cpp).
    SurfaceId ComposedOwner(SurfaceId owner);
    SurfaceId CreateComposedPopup(const SurfaceDesc& desc, SurfaceId owner);
    Rect PlaceInOwner(const Surface& popup);
    void PlaceComposed(SurfaceId id, Surface& popup);
    void MoveComposed(SurfaceId id, Surface& popup, int x, int y, int width, int height);
    void ShowComposed(Surface& popup, bool show);
    void KeepOwnerFrame(Surface& owner, const uint32_t* pixels, int width, int height, int stride,
                        const std::vector<Rect>& dirty);
    void PresentComposed(SurfaceId id, Surface& popup, const uint32_t* pixels, int width, int height,
                         int stride, const std::vector<Rect>& dirty);
    // Shows the owner's own frame with its shown popups over it, in the areas given.
    void PaintOwner(SurfaceId owner, const std::vector<Rect>& areas);

    // Event translation (sdl_events.cpp).
    void Translate(const SDL_Event& sdl);
    void TranslateWindowEvent(const SDL_Event& sdl);
    void TranslateKey(const SDL_Event& sdl);
    // A native event SDL passes on: a copy's source that was hidden is presented again.
    void TranslateSystemEvent(const SDL_Event& sdl);
    // The surface that keys named for an SDL window arrived on.
    SurfaceId KeyboardSurface(uint32_t windowId);
    void ReleaseModifiers(SurfaceId surface);
    SurfaceId DropSurface(uint32_t windowId);
    void FinishDrop();
    int DisplayFd();
    // Holds the pointer for the program while a button is down, and lets it go after.
    void UpdateCapture();
    // Gives a window pressed on the keyboard where no window manager does so.
    void FocusOnPress(SurfaceId id);
    bool PollDescriptors(const std::vector<int>& extraFds, int timeoutMs, bool* displayReadable);

    bool initialised_ = false;
    // Physical pixels per logical pixel on each axis (sdl_scale.cpp); everything the seam
    // sees is logical.
    int scale_ = 1;
    bool wayland_ = false;  // on SDL's Wayland driver rather than X11
    // Popups are drawn into their owner's frame rather than given windows (on Wayland).
    bool composePopups_ = false;
    uint64_t composedOrder_ = 0;
    std::vector<uint32_t> scratch_;  // an owner's frame with its popups over it
    SurfaceId nextId_ = 1;
    std::map<SurfaceId, Surface> surfaces_;
    std::map<uint32_t, SurfaceId> byWindowId_;

    std::deque<Event> pending_;
    bool lastWasWakeup_ = false;
    uint32_t lastActivity_ = 0;
    // The display connection's descriptor, once known; a driver that gives none, or a broken
    // connection, is not asked again and the wait falls back to short sleeps.
    static constexpr int NO_DISPLAY_FD_YET = -1;
    static constexpr int DISPLAY_FD_BROKEN = -2;
    int displayFd_ = NO_DISPLAY_FD_YET;

    // Modifier keys seen going down and not yet up, by SDL scancode, with their surface, so
    // that a focus loss can release them.
    std::map<int, SurfaceId> heldModifiers_;
    SurfaceId keyboardSurface_ = 0;
    int buttons_ = 0;  // the buttons held as of the last pointer event translated
    // Whether the backend rather than SDL holds the pointer during a press (X11), and
    // whether it holds it now.
    bool captureOnWait_ = false;
    bool captured_ = false;

    bool dropping_ = false;
    SurfaceId dropSurface_ = 0;
    std::vector<std::string> dropFiles_;

    std::vector<std::unique_ptr<CursorImage>> cursors_;
    SDL_Cursor* arrow_ = nullptr;
    SDL_Cursor* currentCursor_ = nullptr;

    SdlTrace trace_;
    SdlSelfTest selfTest_;
};

}  // namespace backend
