// Input routing inside the window manager: backend events to messages, focus, activation,
// capture and key state. Layer-internal.
#pragma once

#include <windows.h>

#include "backend.h"
#include "message_internal.h"

namespace user {

// Turns one backend event into messages (or handles it at once, as for a resize).
void HandleBackendEvent(const backend::Event& event);
// Finds the window of a pending pointer event now, sending it WM_SETCURSOR first; false when
// no window gets it.
bool RoutePendingPointer(const PendingPointer& pointer, MSG* message);
// Updates the key state that GetKeyState reports, for a key or button message just read.
void NoteMessageRead(const MSG& message);

// The key of the last key-down message read, or 0 when a button was pressed after it, so
// that a key pressed and released alone can be told apart.
int LastKeyDownRead();
// Counts the last key-down read as used, so that its release is not taken for a key pressed
// and released alone.
void ForgetLastKeyDown();

void ActivateWindow(HWND topLevel);
void WindowHidden(HWND window);
void WindowDisabled(HWND window);
// The deepest visible, enabled window at a screen point and its hit-test code.
HWND WindowAtScreenPoint(POINT screen, int* hitTest);

}  // namespace user
