// The test API of the headless backend, a display with surfaces in memory, a clock the test
// advances, and input the test injects (the backend itself is headless_backend.cpp). It runs
// the real program's entry point on a second thread in strict lockstep with the test
// (lockstep.cpp): the program runs only while the test waits in RunUntilIdle or an input
// call, and the test runs only while the program is parked in WaitEvent with nothing left to
// do, so the test may read the program's state and pixels while it is parked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backend.h"

namespace headless {

constexpr int SCREEN_WIDTH = 1280;
constexpr int SCREEN_HEIGHT = 1024;

// Makes the headless backend the current one without a program thread, for unit tests that
// drive the window manager from the test thread itself. WaitEvent then never blocks: it hands
// out queued events and otherwise reports that the time ran out.
backend::Backend* Install();

// Gives this process a runtime directory of its own, removed at exit, even where it inherited
// one from the process that started it, so that its program finds no other's window and no
// other finds its own: for processes started side by side, such as a fuzzer's workers, each
// with a program of its own. Called before the program starts; without it, a process keeps
// the directory of the test that started it, so that a second start finds the test's program.
void UseOwnRuntimeDir();

// Starts WinMain with the argument vector {"zanso", args...} on the program thread and runs
// it until it first waits with nothing to do (or returns).
void Start(const std::vector<std::string>& args);
// The same for any entry function, for tests of the layer with their own small programs.
void StartWith(std::function<int()> entry);

// Lets the program run until it waits with nothing to do, or has returned.
void RunUntilIdle();

// Waits up to timeoutMs of real time until another process asks something of the program
// (a hand-over, say) and then lets the program run until idle. False when nothing came.
bool WaitForOtherProcesses(int timeoutMs);

// Input as a user gives it; each call runs the program until idle afterwards. Pointer
// positions are screen pixels; a surface under the pointer receives the events in its own
// coordinates, and while a button is held the surface that got the press keeps them.
void MovePointer(int x, int y);
void Press(int button = backend::BUTTON_LEFT);
void Release(int button = backend::BUTTON_LEFT);
void Click(int x, int y, int button = backend::BUTTON_LEFT);
// The pointer leaves the surface, as it does when the user moves it onto the desktop or another
// program's window. Its position is not changed.
void LeavePointer(backend::SurfaceId surface);
void Wheel(int delta);
void KeyDown(int vk);
void KeyUp(int vk);
// Modifier bits for Key: held down around the key, in the order Ctrl, Shift, Alt.
enum Modifier : int { MOD_CTRL = 1, MOD_SHIFT = 2, MOD_ALT = 4 };
void Key(int vk, int modifiers = 0);
void Type(const std::string& utf8);
// The input method composes text that is not typed yet (shown by the control with the
// focus), with its cursor `cursor` characters in; empty text ends the composition without
// any. Type then commits text, as the input method does.
void Compose(const std::string& utf8, int cursor);
// Where the program last placed the input method's candidates: the surface and a rectangle
// in its pixels; surface 0 while it has placed none.
backend::Rect TextInputArea(backend::SurfaceId* surface);
// The keyboard follows the pointer, as on X when no window manager has given it to a window:
// the focused surface is told it lost the focus, no surface is told it gained it, and keys go
// to the surface under the pointer, or nowhere. A surface focused again ends it.
void FocusFollowsPointer();
void DropFiles(backend::SurfaceId surface, int x, int y, const std::vector<std::string>& paths);
// Resizes a surface as a user dragging its frame would: the surface changes size and the
// program is told through a Resize event.
void ResizeSurface(backend::SurfaceId surface, int width, int height);
void RequestClose(backend::SurfaceId surface);
// The display asks for the whole surface again, as when a window on top of it goes away.
void Expose(backend::SurfaceId surface);
// Minimises a surface as its minimise box would, and shows it again, each through its event.
void MinimizeSurface(backend::SurfaceId surface);
void RestoreSurface(backend::SurfaceId surface);
// Takes the focus from every surface, as when the user turns to another program.
void FocusElsewhere();
// Moves the clock forward and lets the program handle what came due.
void AdvanceClock(uint32_t ms);

struct SurfaceInfo {
    backend::SurfaceId id = 0;
    backend::SurfaceKind kind = backend::SurfaceKind::Normal;
    backend::SurfaceId owner = 0;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
    bool visible = false;
    bool resizable = false;  // as the program created it
    bool list = false;
    bool enabled = true;  // as the program last said
};

// Every live surface, bottom of the stacking order first.
std::vector<SurfaceInfo> Surfaces();
// The first live surface with this title; 0 when there is none.
backend::SurfaceId FindSurface(const std::string& title);
// A surface's info; false when the id is unknown.
bool GetSurface(backend::SurfaceId id, SurfaceInfo* info);
// Converts surface pixels to screen pixels.
void SurfaceToScreen(backend::SurfaceId id, int* x, int* y);
// A presented pixel (0x00RRGGBB) of a surface; 0 outside it or for an unknown surface.
uint32_t Pixel(backend::SurfaceId surface, int x, int y);
// How many frames the program has presented to a surface so far.
int PresentCount(backend::SurfaceId surface);
// How many copies inside the surface the display has been asked for, and how many pixels
// the presents have sent it, so far.
int CopyCount(backend::SurfaceId surface);
long long PresentedPixels(backend::SurfaceId surface);
// The last pointer image the program set (empty for the system arrow) and its hotspot.
struct CursorImage {
    std::vector<uint32_t> argb;
    int width = 0, height = 0, hotX = 0, hotY = 0;
};
CursorImage CurrentCursor();
// The icon last set on a surface (empty when none).
CursorImage SurfaceIcon(backend::SurfaceId surface);
// The surface that last got the keyboard focus through Raise, or 0.
backend::SurfaceId FocusedSurface();
// Writes the presented pixels of a surface to a PNG file; false when it cannot.
bool SavePicture(backend::SurfaceId surface, const std::string& path);

// Encodes 0x00RRGGBB pixels, rows top-down, as a PNG file; empty when it cannot.
std::vector<uint8_t> EncodePng(const uint32_t* pixels, int width, int height, int stride);

// True once the entry point has returned (the program thread has then been joined).
bool Finished();
int ExitCode();

}  // namespace headless
