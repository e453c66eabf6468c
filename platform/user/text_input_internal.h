// The input method's composition as the window manager hands it to the window with the
// focus, and the placing of the input method's candidates. Layer-internal.
#pragma once

#include <windows.h>

#include <string>

namespace user {

// The input method composes `text` (empty: the composition ended without any) with its
// cursor `cursor` characters in: the window with the focus hears of it through
// WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION and WM_IME_ENDCOMPOSITION.
void RouteComposition(HWND target, const std::string& text, int cursor);
// Text is committed: a composition under way ends before the text arrives.
void EndComposition();
// The composition a window was told of: its text and the cursor as a byte offset into it
// (always on a character boundary); false when the window has none.
bool CurrentComposition(HWND window, std::string* text, size_t* cursor);
// Places the input method's candidates by a rectangle of a window's client area, as the
// caret of a control that takes text. Told to the display only when it moves.
void PlaceTextInput(HWND window, const RECT& client);

}  // namespace user
