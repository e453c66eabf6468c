// Window classes and windows: registration, creation, destruction, the window tree and the
// calls that read and change a window's attributes.
#include <windows.h>

#include <strings.h>
#include <algorithm>
#include <cstring>

#include "backend.h"
#include "cursor_internal.h"
#include "dialog_internal.h"
#include "input_internal.h"
#include "message_internal.h"
#include "platform/user/controls/controls_internal.h"
#include "remote_internal.h"
#include "window_internal.h"

namespace user {

namespace {

// Classes are held by pointer so that a WindowClass keeps its address when the vector grows: each
// window stores a raw pointer to its class, and UnregisterClassA compares by address.
std::vector<std::unique_ptr<WindowClass>>& Classes()
{
    static std::vector<std::unique_ptr<WindowClass>> classes;
    return classes;
}

// Names match without regard to ASCII case, so "Button" finds "BUTTON". An atom passed in place of
// a name finds nothing, which means that classes are reachable by name alone.
const WindowClass* FindClass(LPCSTR name)
{
    if (name == nullptr || IS_INTRESOURCE(name)) {
        return nullptr;
    }
    for (const auto& c : Classes()) {
        if (strcasecmp(c->name.c_str(), name) == 0) {
            return c.get();
        }
    }
    return nullptr;
}

// Where top-level windows created with CW_USEDEFAULT go: a short cascade from the corner.
POINT NextDefaultPosition()
{
    static int count = 0;
    // The cascade repeats after eight windows: count 0 gives (64, 48), count 7 gives (232, 216),
    // and count 8 is back at (64, 48).
    POINT p = {64 + 24 * (count % 8), 48 + 24 * (count % 8)};
    count++;
    return p;
}

// Does nothing for a window without a surface, as a child is, or when no backend is running; the
// text itself stays in the Window.
void SetSurfaceTitle(const Window* w)
{
    if (w->surface != 0 && backend::Current() != nullptr) {
        backend::Current()->SetTitle(w->surface, w->text);
    }
}

// Icons are looked up in the same table as cursors. A class without an icon, or one whose image
// has no pixels, leaves the surface's icon untouched.
void ApplyClassIcon(const Window* w)
{
    if (w->surface == 0 || backend::Current() == nullptr || w->windowClass->icon == nullptr) {
        return;
    }
    const CursorImage* icon = LookupCursor(w->windowClass->icon);
    if (icon != nullptr && !icon->argb.empty()) {
        backend::Current()->SetIcon(w->surface, icon->argb.data(), icon->width, icon->height);
    }
}

// Takes the handle out of the parent's list of children. Code that walks such a list uses
// GetWindow's result unchecked, so a dead handle must not stay in it.
void Unlink(Window* w)
{
    if (Window* parent = GetWindow(w->parent)) {
        std::erase(parent->children, w->handle);
    }
}

// Destroys a window and its descendants, children first as Windows does: each gets
// WM_DESTROY, then its children are destroyed, then it gets WM_NCDESTROY and its handle
// dies. The handle stays valid until WM_NCDESTROY so the procedures can still use it.
void DestroyTree(HWND handle)
{
    Window* w = GetWindow(handle);
    if (w == nullptr || w->destroying) {
        return;
    }
    // Set before any message goes out, so a procedure that calls DestroyWindow again from
    // WM_DESTROY does not start a second pass.
    w->destroying = true;
    ForgetWindowInInput(handle);
    if (w->created) {
        SendMessageA(handle, WM_DESTROY, 0, 0);
    }
    // The procedure has just run and may have changed anything, so the pointer is fetched anew
    // after each message and after each round of nested destruction.
    w = GetWindow(handle);
    if (w == nullptr) {
        return;
    }
    // Owned windows (dialogs, message boxes, drop-down lists) go before their owner, as the
    // children do.
    if (IsTopLevel(w)) {
        // The handles are gathered first and destroyed afterwards, because destroying a window
        // removes it from the table that ForEach is walking.
        std::vector<HWND> owned;
        Windows().ForEach([&](uintptr_t, Window* o) {
            if (o->owner == handle) {
                owned.push_back(o->handle);
            }
        });
        for (HWND o : owned) {
            DestroyWindow(o);
        }
        if ((w = GetWindow(handle)) == nullptr) {
            return;
        }
    }
    // Copied because each child unlinks itself from w->children as it dies, which would upset a
    // loop over the list itself.
    std::vector<HWND> children = w->children;
    for (HWND child : children) {
        DestroyTree(child);
    }
    w = GetWindow(handle);
    if (w == nullptr) {
        return;
    }
    if (w->created) {
        SendMessageA(handle, WM_NCDESTROY, 0, 0);
    }
    w = GetWindow(handle);
    if (w == nullptr) {
        return;
    }
    // Input is cleared a second time since the procedures ran after the first and may have drawn
    // input back to this window. Messages and timers go here too, as late as possible, so that
    // none outlives the handle.
    ForgetWindowInInput(handle);
    RemoveWindowMessages(handle);
    KillWindowTimers(handle);
    // Only a top-level window owns a menu; for a child, the menu argument of CreateWindowExA was
    // its id.
    if (w->menu != nullptr && IsTopLevel(w)) {
        DestroyMenu(w->menu);
    }
    // What the repaint below needs is read while the window is still linked and in the table.
    bool topLevel = IsTopLevel(w);
    RECT oldRect = w->rect;
    HWND parent = w->parent;
    bool wasShown = IsShown(w);
    if (w->surface != 0 && backend::Current() != nullptr) {
        w->frame.display = nullptr;
        backend::Current()->DestroySurface(w->surface);
    }
    Unlink(w);
    // The table gives up the handle here, while the object itself lives until this function
    // returns.
    std::unique_ptr<Window> dead = Windows().Remove(handle);
    // A child leaves a hole in its parent, which must repaint the rectangle the child covered. A
    // top-level window takes its surface with it.
    if (!topLevel && wasShown) {
        InvalidateWindow(parent, &oldRect, true, true);
    }
}

}  // namespace

WindowTable& Windows()
{
    static WindowTable table;
    return table;
}

Window* GetWindow(HWND handle)
{
    return Windows().Get(handle);
}

// Rests on the parent alone: an owned dialog or popup has an owner but no parent, and so counts as
// top-level.
bool IsTopLevel(const Window* w)
{
    return w->parent == nullptr;
}

// Climbs the parent links and stops at the window without a parent, so a top-level window gives
// itself. Owners are not followed. A dead handle gives null.
HWND TopLevelOf(HWND handle)
{
    Window* w = GetWindow(handle);
    while (w != nullptr && w->parent != nullptr) {
        w = GetWindow(w->parent);
    }
    return w != nullptr ? w->handle : nullptr;
}

// The area in which a popup of this owner may be placed, falling back to the whole screen when
// there is no surface or backend, or when the backend reports an empty area. The backend's size
// becomes edges: x 100 and width 800 give left 100 and right 900.
RECT PopupAreaOf(HWND owner)
{
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const Window* top = GetWindow(TopLevelOf(owner));
    if (top == nullptr || top->surface == 0 || backend::Current() == nullptr) {
        return screen;
    }
    const backend::Rect area = backend::Current()->PopupArea(top->surface);
    if (area.width <= 0 || area.height <= 0) {
        return screen;
    }
    return RECT{area.x, area.y, area.x + area.width, area.y + area.height};
}

// Walks the trees depth first with a stack of its own: a parent comes before its children, and a
// child's whole subtree before the next sibling.
std::vector<HWND> WindowsInPaintOrder()
{
    std::vector<HWND> order;
    std::vector<HWND> stack;
    for (uintptr_t h : Windows().Handles()) {
        Window* w = Windows().Get(h);
        if (w->parent == nullptr) {
            stack.push_back(w->handle);
        }
    }
    // The stack gives back the last entry first, so it is reversed to visit top-level windows in
    // the order the table lists them.
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        HWND h = stack.back();
        stack.pop_back();
        order.push_back(h);
        Window* w = GetWindow(h);
        // Pushed from the back for the same reason: children {B, A} are visited as B, B's
        // descendants, then A.
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
            stack.push_back(*it);
        }
    }
    return order;
}

}  // namespace user

using namespace user;

// Returns 0 without registering when the size field, procedure or name is unusable, or when the
// name is already taken in any letter case.
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXA) || wc->lpfnWndProc == nullptr ||
        wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName) || wc->lpszClassName[0] == '\0' ||
        FindClass(wc->lpszClassName) != nullptr) {
        return 0;
    }
    auto c = std::make_unique<WindowClass>();
    c->name = wc->lpszClassName;
    c->style = wc->style;
    c->procedure = wc->lpfnWndProc;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->smallIcon = wc->hIconSm;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    Classes().push_back(std::move(c));
    // Atoms of window classes lie in 0xC000..0xFFFF.
    return static_cast<ATOM>(0xC000 + Classes().size() - 1);
}

// Refused while any window still uses the class, since windows point straight at it. The instance
// is not considered.
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE)
{
    const WindowClass* c = FindClass(className);
    if (c == nullptr) {
        return FALSE;
    }
    bool inUse = false;
    Windows().ForEach([&](uintptr_t, Window* w) { inUse = inUse || w->windowClass == c; });
    if (inUse) {
        return FALSE;
    }
    std::erase_if(Classes(), [c](const auto& p) { return p.get() == c; });
    return TRUE;
}

BOOL WINAPI GetClassInfoExA(HINSTANCE, LPCSTR className, LPWNDCLASSEXA wc)
{
    const WindowClass* c = FindClass(className);
    if (c == nullptr || wc == nullptr) {
        return FALSE;
    }
    *wc = WNDCLASSEXA{};
    wc->cbSize = sizeof(WNDCLASSEXA);
    wc->style = c->style;
    wc->lpfnWndProc = c->procedure;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    // Points into the registered class, not at a copy: it is good only until the class is
    // unregistered.
    wc->lpszClassName = c->name.c_str();
    wc->hIconSm = c->smallIcon;
    return TRUE;
}

// Builds the window in a fixed order: check the arguments, fill the Window, enter it in the table,
// link it to its parent or give it a surface, then send WM_NCCREATE, WM_CREATE, WM_SIZE and
// WM_MOVE, and last show and publish it. Every message may run code that destroys the window, so
// the handle is checked again after each. Null means that no window is left.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    RegisterSystemClasses();
    const WindowClass* c = FindClass(className);
    if (c == nullptr) {
        return nullptr;
    }
    bool child = (style & WS_CHILD) != 0;
    // A child cannot exist without a live parent. For a top-level window the parent is optional,
    // but a handle that is given must be live.
    if (child && GetWindow(parent) == nullptr) {
        return nullptr;
    }
    if (!child && menu != nullptr && !IsMenu(menu)) {
        return nullptr;
    }
    if (!child && parent != nullptr && GetWindow(parent) == nullptr) {
        return nullptr;
    }

    auto owned = std::make_unique<Window>();
    Window* w = owned.get();
    w->windowClass = c;
    // The window starts hidden whatever the caller asked; ShowWindow at the end makes it visible
    // once it has been created and sized.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->procedure = c->procedure;
    w->instance = instance;
    w->text = windowName != nullptr ? windowName : "";
    w->parent = child ? parent : nullptr;
    // Ownership is always by a top-level window: naming a button as parent of a dialog makes the
    // button's top-level window the owner.
    w->owner = child ? nullptr : TopLevelOf(parent);
    // The same argument carries two things: the control id for a child, a menu handle for the
    // rest.
    if (child) {
        w->id = reinterpret_cast<UINT_PTR>(menu);
    } else {
        w->menu = menu;
    }
    if (!child) {
        POINT p = NextDefaultPosition();
        // CW_USEDEFAULT in x decides for both coordinates, and in width for both dimensions; y and
        // height are then ignored. A child gets zeros instead of the cascade and the 640 by 480
        // size.
        if (x == CW_USEDEFAULT) {
            x = p.x;
            y = p.y;
        }
        if (width == CW_USEDEFAULT) {
            width = 640;
            height = 480;
        }
    } else {
        if (x == CW_USEDEFAULT) {
            x = y = 0;
        }
        if (width == CW_USEDEFAULT) {
            width = height = 0;
        }
    }
    // A negative width or height counts as 0, so the rectangle is never inverted.
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    // The table takes ownership here; w stays usable because the object itself does not move.
    HWND handle = reinterpret_cast<HWND>(Windows().Add(std::move(owned)));
    if (handle == nullptr) {
        return nullptr;
    }
    w->handle = handle;
    if (child) {
        Window* p = GetWindow(parent);
        // New children go to the front of the list, so the latest one is met first by searches
        // such as GetDlgItem.
        p->children.insert(p->children.begin(), handle);
    } else if (backend::Current() != nullptr) {
        backend::SurfaceDesc desc;
        Window* owner = GetWindow(parent);
        // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so a popup style with either
        // of them is not a Popup surface: it becomes a Dialog when it has an owner and Normal when
        // it has none.
        desc.kind = (style & WS_POPUP) && !(style & WS_CAPTION) ? backend::SurfaceKind::Popup
                    : owner != nullptr                          ? backend::SurfaceKind::Dialog
                                                                : backend::SurfaceKind::Normal;
        desc.owner = owner != nullptr ? GetWindow(TopLevelOf(parent))->surface : 0;
        desc.x = w->rect.left;
        desc.y = w->rect.top;
        desc.width = Width(w);
        desc.height = Height(w);
        desc.title = w->text;
        desc.resizable = (style & WS_THICKFRAME) != 0;
        desc.list = strcasecmp(c->name.c_str(), COMBO_LIST_CLASS) == 0;
        w->surface = backend::Current()->CreateSurface(desc);
        ResizeFrame(w);
        ApplyClassIcon(w);
    }
    // Measured once the surface is on its way: the menu bar's text may wait for the fonts,
    // which are being read meanwhile.
    UpdateMenuBarHeight(w);

    CREATESTRUCTA cs = {};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = Width(w);
    cs.cy = Height(w);
    cs.x = w->rect.left;
    cs.y = w->rect.top;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    // From here on DestroyTree sends WM_DESTROY and WM_NCDESTROY, so a procedure that refuses
    // WM_NCCREATE still gets both.
    w->created = true;
    if (!SendMessageA(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(handle);
        return nullptr;
    }
    // The liveness check comes first so that WM_CREATE is not sent to a window destroyed during
    // WM_NCCREATE. DestroyWindow on a dead handle merely returns FALSE.
    if (GetWindow(handle) == nullptr ||
        SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    // The procedure may have destroyed the window inside WM_CREATE: the handle is dead then
    // and nothing below may touch it.
    w = GetWindow(handle);
    if (w == nullptr || w->destroying) {
        return nullptr;
    }
    RECT client = ClientInWindow(w);
    SendMessageA(handle, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(client.right - client.left, client.bottom - client.top));
    w = GetWindow(handle);
    if (w == nullptr || w->destroying) {
        return nullptr;
    }
    SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
    if (GetWindow(handle) == nullptr) {
        return nullptr;
    }
    if (style & WS_VISIBLE) {
        ShowWindow(handle, SW_SHOW);
    }
    if (GetWindow(handle) == nullptr) {
        return nullptr;
    }
    // Other processes reach the window only once it is whole, so a second start made while
    // this one is still being built waits for it instead of finding half a window.
    if (!child && parent == nullptr) {
        PublishWindow(handle, c->name.c_str());
    }
    return handle;
}

// Withdraws and hides the window while it is still whole, then destroys the tree. A window already
// on its way out reports TRUE, so a repeated call from its own WM_DESTROY is harmless.
BOOL WINAPI DestroyWindow(HWND handle)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return FALSE;
    }
    if (w->destroying) {
        return TRUE;
    }
    WithdrawWindow(handle);
    if (IsShown(w)) {
        ShowWindow(handle, SW_HIDE);
    }
    DestroyTree(handle);
    return TRUE;
}

// Stays true during destruction, up to the point after WM_NCDESTROY where the handle leaves the
// table.
BOOL WINAPI IsWindow(HWND handle)
{
    return GetWindow(handle) != nullptr;
}

HWND WINAPI GetParent(HWND handle)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return nullptr;
    }
    // An owned popup names its owner as its parent.
    return w->parent != nullptr ? w->parent : (w->style & WS_POPUP) ? w->owner : nullptr;
}

// True at any depth below the parent, not just for direct children. A window is not its own child,
// and owned windows do not count.
BOOL WINAPI IsChild(HWND parent, HWND handle)
{
    Window* w = GetWindow(handle);
    while (w != nullptr && w->parent != nullptr) {
        if (w->parent == parent) {
            return TRUE;
        }
        w = GetWindow(w->parent);
    }
    return FALSE;
}

// Null stands for the desktop, which fits CreateWindowExA: a top-level window created with it as
// parent simply has no owner.
HWND WINAPI GetDesktopWindow(void)
{
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND handle)
{
    Window* w = GetWindow(handle);
    return w != nullptr && !IsTopLevel(w) ? static_cast<int>(w->id) : 0;
}

HWND WINAPI GetDlgItem(HWND dialog, int id)
{
    Window* d = GetWindow(dialog);
    if (d == nullptr) {
        return nullptr;
    }
    // Direct children only; when several share an id, the first in the list wins.
    for (HWND child : d->children) {
        if (static_cast<int>(GetWindow(child)->id) == id) {
            return child;
        }
    }
    return nullptr;
}

BOOL WINAPI SetWindowTextA(HWND handle, LPCSTR text)
{
    if (GetWindow(handle) == nullptr) {
        return FALSE;
    }
    // Goes through the window's procedure, so a control can handle its text in its own way;
    // DefaultText stores it when the message gets that far.
    return SendMessageA(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

// maxCount includes the terminating zero, and the result does not.
int WINAPI GetWindowTextA(HWND handle, LPSTR text, int maxCount)
{
    if (GetWindow(handle) == nullptr || text == nullptr || maxCount <= 0) {
        return 0;
    }
    return static_cast<int>(
        SendMessageA(handle, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetWindowTextLengthA(HWND handle)
{
    if (GetWindow(handle) == nullptr) {
        return 0;
    }
    return static_cast<int>(SendMessageA(handle, WM_GETTEXTLENGTH, 0, 0));
}

namespace user {

// The default handling of the text messages, shared by DefWindowProcA.
LRESULT DefaultText(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        w->text = text != nullptr ? text : "";
        SetSurfaceTitle(w);
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        size_t capacity = static_cast<size_t>(wParam);
        if (buffer == nullptr || capacity == 0) {
            return 0;
        }
        // Text that does not fit is cut at a whole UTF-8 character, never inside one.
        size_t n = std::min(w->text.size(), capacity - 1);
        // Steps back while the first byte left out is a continuation byte. "aé" takes 3 bytes;
        // with capacity 3, n starts at 2, byte 2 is the second half of "é", so n drops to 1 and
        // only "a" is copied.
        while (n > 0 && n < w->text.size() && (static_cast<unsigned char>(w->text[n]) & 0xC0) == 0x80) {
            n--;
        }
        memcpy(buffer, w->text.data(), n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        // Counted in bytes of UTF-8 without the terminating zero, so a buffer one larger holds the
        // whole text.
        return static_cast<LRESULT>(w->text.size());
    default:
        return 0;
    }
}

}  // namespace user

// A dead handle and an unknown index both give 0, which can also be a genuine value.
LONG_PTR WINAPI GetWindowLongPtrA(HWND handle, int index)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->procedure);
    case GWLP_USERDATA:
        return w->userData;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_ID:
        return static_cast<LONG_PTR>(w->id);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->parent);
    default:
        return 0;
    }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND handle, int index, LONG_PTR value)
{
    Window* w = GetWindow(handle);
    if (w == nullptr) {
        return 0;
    }
    // Read before the change, since the caller gets the previous value; one who replaces the
    // procedure needs it to pass messages on through CallWindowProcA.
    LONG_PTR old = GetWindowLongPtrA(handle, index);
    switch (index) {
    case GWLP_WNDPROC:
        // A null procedure is refused and the current one stays, so there is always something to
        // call.
        if (value == 0) {
            return 0;
        }
        w->procedure = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_USERDATA:
        w->userData = value;
        break;
    case GWL_STYLE: {
        // Visibility changes only through ShowWindow, and the scroll-bar bits follow the bars.
        DWORD keep = WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | WS_CHILD;
        // With WS_CHILD and WS_VISIBLE set, writing just WS_BORDER leaves all three: the kept bits
        // come from the window, the rest from the value. Keeping WS_CHILD stops the style from
        // disagreeing with the parent link.
        w->style = (w->style & keep) | (static_cast<DWORD>(value) & ~keep);
        break;
    }
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        break;
    case GWLP_ID:
        w->id = static_cast<UINT_PTR>(value);
        break;
    case GWLP_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    default:
        return 0;
    }
    return old;
}

int WINAPI GetClassNameA(HWND handle, LPSTR className, int maxCount)
{
    Window* w = GetWindow(handle);
    if (w == nullptr || className == nullptr || maxCount <= 0) {
        return 0;
    }
    // One byte is kept for the terminating zero: "Button" with maxCount 4 yields "But" and returns
    // 3.
    size_t n = std::min(w->windowClass->name.size(), static_cast<size_t>(maxCount) - 1);
    memcpy(className, w->windowClass->name.data(), n);
    className[n] = '\0';
    return static_cast<int>(n);
}

// Looks among this process's top-level windows first and asks elsewhere only when none matches. A
// null class or title matches anything; the class is compared without regard to case, the title
// exactly.
HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName)
{
    HWND found = nullptr;
    Windows().ForEach([&](uintptr_t, Window* w) {
        // ForEach is not stopped by a match, so the later visits return at once and the first
        // match stands. Windows being destroyed are passed over.
        if (found != nullptr || !IsTopLevel(w) || w->destroying) {
            return;
        }
        if (className != nullptr && !IS_INTRESOURCE(className) &&
            strcasecmp(w->windowClass->name.c_str(), className) != 0) {
            return;
        }
        if (windowName != nullptr && w->text != windowName) {
            return;
        }
        found = w->handle;
    });
    if (found == nullptr) {
        found = FindWindowElsewhere(className, windowName);
    }
    return found;
}

// Calls the given procedure directly, not the one set on the window, so a replacement procedure
// can hand a message to its predecessor without being called again itself.
LRESULT WINAPI CallWindowProcA(WNDPROC procedure, HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (procedure == nullptr) {
        return 0;
    }
    return procedure(handle, message, wParam, lParam);
}
