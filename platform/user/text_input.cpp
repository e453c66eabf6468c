// The input method's composition, kept by the window manager for the window it goes to, as the
// system's input method context would be, and the place of its candidates.
#include "text_input_internal.h"

#include "message_internal.h"
#include "window_internal.h"

namespace user {

namespace {

struct Composition {
    HWND target = nullptr;  // the window told of the composition under way; null when none is
    std::string text;
    int cursor = 0;  // in characters
};

Composition& C()
{
    static Composition composition;
    return composition;
}

// Where the candidates were last placed, so that the display is told only of a move.
struct Placed {
    backend::SurfaceId surface = 0;
    backend::Rect area;
};

Placed& LastPlaced()
{
    static Placed placed;
    return placed;
}

void Post(HWND target, UINT message, LPARAM lParam)
{
    POINT pointer = {0, 0};
    GetCursorPos(&pointer);
    PostInputMessage(target, message, 0, lParam, pointer);
}

}  // namespace

void RouteComposition(HWND target, const std::string& text, int cursor)
{
    Composition& c = C();
    if (c.target != nullptr && (c.target != target || text.empty())) {
        Post(c.target, WM_IME_ENDCOMPOSITION, 0);
        c = Composition{};
    }
    if (target == nullptr || text.empty()) {
        return;
    }
    if (c.target == nullptr) {
        c.target = target;
        Post(target, WM_IME_STARTCOMPOSITION, 0);
    }
    c.text = text;
    c.cursor = cursor;
    Post(target, WM_IME_COMPOSITION, GCS_COMPSTR | GCS_CURSORPOS);
}

void EndComposition()
{
    RouteComposition(nullptr, "", 0);
}

bool CurrentComposition(HWND window, std::string* text, size_t* cursor)
{
    const Composition& c = C();
    if (window == nullptr || c.target != window) {
        return false;
    }
    *text = c.text;
    // The cursor counts characters: it is moved over whole UTF-8 sequences.
    size_t at = 0;
    for (int n = 0; n < c.cursor && at < c.text.size(); n++) {
        at++;
        while (at < c.text.size() && (static_cast<unsigned char>(c.text[at]) & 0xC0) == 0x80) {
            at++;
        }
    }
    *cursor = at;
    return true;
}

void PlaceTextInput(HWND window, const RECT& client)
{
    Window* w = GetWindow(window);
    Window* top = w != nullptr ? GetWindow(TopLevelOf(window)) : nullptr;
    backend::Backend* b = backend::Current();
    if (top == nullptr || top->surface == 0 || b == nullptr) {
        return;
    }
    POINT origin = ClientOrigin(w);
    backend::Rect area{origin.x + client.left, origin.y + client.top, client.right - client.left,
                       client.bottom - client.top};
    Placed& last = LastPlaced();
    if (last.surface == top->surface && last.area.x == area.x && last.area.y == area.y &&
        last.area.width == area.width && last.area.height == area.height) {
        return;
    }
    last = Placed{top->surface, area};
    b->SetTextInputArea(top->surface, area);
}

}  // namespace user
