// The toolbar control ("ToolbarWindow32"): a row of picture buttons that lays itself out along
// the top of its parent, wraps into rows, keeps check groups and tells its parent of clicks.
#include <commctrl.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Buttons are the image size plus this much room for the edges and the pressed offset, so a
// 16 x 16 image makes a 23 x 22 button.
constexpr int BUTTON_EXTRA_X = 7;
constexpr int BUTTON_EXTRA_Y = 6;
constexpr int DEFAULT_IMAGE = 16;
constexpr int SEPARATOR_WIDTH = 8;
// The two-pixel divider at the top (left out with CCS_NODIVIDER) and the gap below the rows.
constexpr int DIVIDER_HEIGHT = 2;
constexpr int BOTTOM_GAP = 2;
// A checked flat button that the pointer is not over shows a face a shade darker.
constexpr COLORREF CHECKED_FACE = RGB(227, 227, 227);

struct Button {
    int image = 0;
    int command = 0;
    BYTE state = 0;
    BYTE style = 0;
    RECT rect = {};  // client coordinates; empty while hidden
};

struct Toolbar {
    HWND window = nullptr;
    DWORD style = 0;
    std::vector<Button> buttons;
    HIMAGELIST images = nullptr;
    WPARAM structSize = sizeof(TBBUTTON);
    int hot = -1;      // the button under the pointer, or -1
    int pressed = -1;  // the button the left button went down on, while it is held
    bool tracking = false;
    bool layingOut = false;
    int height = 0;
};

std::unordered_map<HWND, std::unique_ptr<Toolbar>>& Toolbars()
{
    static std::unordered_map<HWND, std::unique_ptr<Toolbar>> toolbars;
    return toolbars;
}

Toolbar* Find(HWND window)
{
    auto it = Toolbars().find(window);
    return it != Toolbars().end() ? it->second.get() : nullptr;
}

SIZE ImageSize(const Toolbar* bar)
{
    int cx = DEFAULT_IMAGE, cy = DEFAULT_IMAGE;
    if (bar->images != nullptr) {
        ImageList_GetIconSize(bar->images, &cx, &cy);
    }
    return SIZE{cx, cy};
}

bool Clickable(const Button& b)
{
    return (b.state & TBSTATE_ENABLED) && !(b.state & TBSTATE_HIDDEN) && !(b.style & TBSTYLE_SEP);
}

// Places the buttons for a client width and returns the height the bar needs. A wrapping bar
// starts a new row whenever the next button would reach past the right edge.
int Layout(Toolbar* bar, int width)
{
    SIZE image = ImageSize(bar);
    int buttonWidth = image.cx + BUTTON_EXTRA_X;
    int rowHeight = image.cy + BUTTON_EXTRA_Y;
    int top = (bar->style & CCS_NODIVIDER) ? 0 : DIVIDER_HEIGHT;
    int x = 0, y = top;
    for (Button& b : bar->buttons) {
        if (b.state & TBSTATE_HIDDEN) {
            b.rect = RECT{};
            continue;
        }
        // Buttons carry no text here, so an autosized button is as wide as any other.
        int w = (b.style & TBSTYLE_SEP) ? SEPARATOR_WIDTH : buttonWidth;
        if ((bar->style & TBSTYLE_WRAPABLE) && x > 0 && x + w > width) {
            x = 0;
            y += rowHeight;
        }
        b.rect = RECT{x, y, x + w, y + rowHeight};
        x += w;
    }
    return y + rowHeight + BOTTOM_GAP;
}

int IndexOfCommand(const Toolbar* bar, WPARAM command)
{
    for (size_t i = 0; i < bar->buttons.size(); i++) {
        if (bar->buttons[i].command == static_cast<int>(command)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int ButtonAt(const Toolbar* bar, POINT p)
{
    for (size_t i = 0; i < bar->buttons.size(); i++) {
        if (Clickable(bar->buttons[i]) && PtInRect(&bar->buttons[i].rect, p)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void InvalidateButton(const Toolbar* bar, int index)
{
    if (index >= 0 && index < static_cast<int>(bar->buttons.size())) {
        InvalidateRect(bar->window, &bar->buttons[index].rect, FALSE);
    }
}

bool IsCheckGroup(const Button& b)
{
    return (b.style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP;
}

// Checks a button; in a check group (a run of neighbouring check-group buttons) the others
// are released, so that one of them at most is checked.
void Check(Toolbar* bar, int index)
{
    std::vector<Button>& buttons = bar->buttons;
    if (IsCheckGroup(buttons[index])) {
        int first = index, last = index;
        while (first > 0 && IsCheckGroup(buttons[first - 1])) {
            first--;
        }
        while (last + 1 < static_cast<int>(buttons.size()) && IsCheckGroup(buttons[last + 1])) {
            last++;
        }
        for (int i = first; i <= last; i++) {
            if (i != index && (buttons[i].state & TBSTATE_CHECKED)) {
                buttons[i].state &= ~TBSTATE_CHECKED;
                InvalidateButton(bar, i);
            }
        }
    }
    buttons[index].state |= TBSTATE_CHECKED;
    InvalidateButton(bar, index);
}

// Follows the parent's client area: CCS_TOP keeps the bar at the parent's top at its full
// width, CCS_BOTTOM at its bottom; the height is what the rows need at that width.
void FitToParent(Toolbar* bar)
{
    HWND parent = GetParent(bar->window);
    RECT client;
    if (bar->layingOut || (bar->style & CCS_NORESIZE) || parent == nullptr ||
        !GetClientRect(parent, &client)) {
        return;
    }
    int width = client.right - client.left;
    bar->height = Layout(bar, width);
    RECT now;
    GetWindowRect(bar->window, &now);
    POINT topLeft = {now.left, now.top};
    ScreenToClient(parent, &topLeft);
    int y = topLeft.y;
    if (!(bar->style & CCS_NOMOVEY)) {
        y = (bar->style & CCS_BOTTOM) == CCS_BOTTOM ? client.bottom - bar->height : 0;
    }
    int x = (bar->style & CCS_NOPARENTALIGN) ? topLeft.x : 0;
    bar->layingOut = true;
    if (topLeft.x != x || topLeft.y != y || now.right - now.left != width ||
        now.bottom - now.top != bar->height) {
        SetWindowPos(bar->window, nullptr, x, y, width, bar->height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    bar->layingOut = false;
    InvalidateRect(bar->window, nullptr, FALSE);
}

void Relayout(Toolbar* bar)
{
    RECT client;
    GetClientRect(bar->window, &client);
    bar->height = Layout(bar, client.right - client.left);
    InvalidateRect(bar->window, nullptr, FALSE);
}

void FillSolid(HDC dc, int left, int top, int right, int bottom, HBRUSH brush)
{
    RECT r = {left, top, right, bottom};
    FillRect(dc, &r, brush);
}

// A one-pixel edge: `topLeft` along the top and left sides, `bottomRight` along the others.
void DrawEdge1(HDC dc, const RECT& r, int topLeft, int bottomRight)
{
    HBRUSH light = GetSysColorBrush(topLeft);
    HBRUSH dark = GetSysColorBrush(bottomRight);
    FillSolid(dc, r.left, r.top, r.right - 1, r.top + 1, light);
    FillSolid(dc, r.left, r.top + 1, r.left + 1, r.bottom - 1, light);
    FillSolid(dc, r.left, r.bottom - 1, r.right, r.bottom, dark);
    FillSolid(dc, r.right - 1, r.top, r.right, r.bottom - 1, dark);
}

// The flat look: a plain face, a raised edge under the pointer, a sunken edge and the
// picture moved one pixel down and right while pressed or checked.
void DrawButton(const Toolbar* bar, HDC dc, int index, HBRUSH checkedFace)
{
    const Button& b = bar->buttons[index];
    if ((b.style & TBSTYLE_SEP) || (b.state & TBSTATE_HIDDEN)) {
        return;
    }
    bool pressed = (b.state & TBSTATE_PRESSED) != 0;
    bool checked = (b.state & TBSTATE_CHECKED) != 0;
    bool hot = index == bar->hot;
    bool sunken = pressed || checked;
    if (checked && !pressed && !hot) {
        FillSolid(dc, b.rect.left + 1, b.rect.top + 1, b.rect.right - 1, b.rect.bottom - 1, checkedFace);
    }
    if (sunken) {
        DrawEdge1(dc, b.rect, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    } else if (hot) {
        DrawEdge1(dc, b.rect, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    }
    if (bar->images != nullptr) {
        SIZE image = ImageSize(bar);
        int offset = sunken ? 1 : 0;
        int x = b.rect.left + (b.rect.right - b.rect.left - image.cx) / 2 + offset;
        int y = b.rect.top + (b.rect.bottom - b.rect.top - image.cy) / 2 + offset;
        ImageList_Draw(bar->images, b.image, dc, x, y, ILD_NORMAL);
    }
}

void Paint(Toolbar* bar)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(bar->window, &ps);
    RECT client;
    GetClientRect(bar->window, &client);
    FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
    if (!(bar->style & CCS_NODIVIDER)) {
        FillSolid(dc, 0, 0, client.right, 1, GetSysColorBrush(COLOR_BTNSHADOW));
        FillSolid(dc, 0, 1, client.right, 2, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    }
    HBRUSH checkedFace = CreateSolidBrush(CHECKED_FACE);
    for (size_t i = 0; i < bar->buttons.size(); i++) {
        RECT overlap;
        if (IntersectRect(&overlap, &bar->buttons[i].rect, &ps.rcPaint)) {
            DrawButton(bar, dc, static_cast<int>(i), checkedFace);
        }
    }
    DeleteObject(checkedFace);
    EndPaint(bar->window, &ps);
}

void SetHot(Toolbar* bar, int index)
{
    if (bar->hot == index) {
        return;
    }
    InvalidateButton(bar, bar->hot);
    bar->hot = index;
    InvalidateButton(bar, index);
    if (index >= 0 && !bar->tracking) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, bar->window, 0};
        bar->tracking = TrackMouseEvent(&track) != FALSE;
    }
}

void SetPressedLook(Toolbar* bar, bool down)
{
    Button& b = bar->buttons[bar->pressed];
    BYTE state = down ? (b.state | TBSTATE_PRESSED) : (b.state & ~TBSTATE_PRESSED);
    if (state != b.state) {
        b.state = state;
        InvalidateButton(bar, bar->pressed);
    }
}

void OnMouseMove(Toolbar* bar, POINT p)
{
    int under = ButtonAt(bar, p);
    if (bar->pressed >= 0) {
        // While a press is held only its own button reacts, and only while the pointer is on it.
        bool inside = under == bar->pressed;
        SetPressedLook(bar, inside);
        SetHot(bar, inside ? bar->pressed : -1);
        return;
    }
    SetHot(bar, under);
}

void OnButtonDown(Toolbar* bar, POINT p)
{
    int index = ButtonAt(bar, p);
    if (index < 0) {
        return;
    }
    bar->pressed = index;
    SetPressedLook(bar, true);
    SetCapture(bar->window);
}

// A press released over the button it started on chooses that button; released anywhere
// else it chooses nothing.
void OnButtonUp(HWND window, Toolbar* bar, POINT p)
{
    if (bar->pressed < 0) {
        return;
    }
    int index = bar->pressed;
    SetPressedLook(bar, false);
    bar->pressed = -1;
    ReleaseCapture();
    if (ButtonAt(bar, p) != index) {
        SetHot(bar, ButtonAt(bar, p));
        return;
    }
    Button& b = bar->buttons[index];
    if (IsCheckGroup(b)) {
        Check(bar, index);
    } else if (b.style & TBSTYLE_CHECK) {
        b.state ^= TBSTATE_CHECKED;
        InvalidateButton(bar, index);
    }
    int command = b.command;
    // The parent may do anything with the click, even destroy the bar, so nothing of the bar
    // is touched after this.
    SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(command, 0), reinterpret_cast<LPARAM>(window));
}

void CancelPress(Toolbar* bar)
{
    if (bar->pressed >= 0) {
        SetPressedLook(bar, false);
        bar->pressed = -1;
    }
}

LRESULT InsertButton(Toolbar* bar, WPARAM index, const TBBUTTON* source)
{
    // A structure of another size has another layout, which this bar cannot read safely.
    if (source == nullptr || bar->structSize != sizeof(TBBUTTON)) {
        return FALSE;
    }
    Button b;
    b.image = source->iBitmap;
    b.command = source->idCommand;
    b.state = source->fsState;
    b.style = source->fsStyle;
    int at = static_cast<int>(index);
    if (at < 0 || at > static_cast<int>(bar->buttons.size())) {
        at = static_cast<int>(bar->buttons.size());
    }
    bar->buttons.insert(bar->buttons.begin() + at, b);
    // Indexes of the buttons behind the new one moved on.
    if (bar->hot >= at) {
        bar->hot++;
    }
    if (bar->pressed >= at) {
        bar->pressed++;
    }
    Relayout(bar);
    return TRUE;
}

LRESULT ToolbarMessage(HWND window, Toolbar* bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TB_BUTTONSTRUCTSIZE:
        bar->structSize = wParam;
        return 0;
    case TB_SETIMAGELIST: {
        HIMAGELIST previous = bar->images;
        bar->images = reinterpret_cast<HIMAGELIST>(lParam);
        Relayout(bar);
        return reinterpret_cast<LRESULT>(previous);
    }
    case TB_INSERTBUTTONA:
        return InsertButton(bar, wParam, reinterpret_cast<const TBBUTTON*>(lParam));
    case TB_CHECKBUTTON: {
        int index = IndexOfCommand(bar, wParam);
        if (index < 0) {
            return FALSE;
        }
        if (LOWORD(lParam) != 0) {
            Check(bar, index);
        } else if (bar->buttons[index].state & TBSTATE_CHECKED) {
            bar->buttons[index].state &= ~TBSTATE_CHECKED;
            InvalidateButton(bar, index);
        }
        return TRUE;
    }
    case TB_GETSTATE: {
        int index = IndexOfCommand(bar, wParam);
        return index < 0 ? -1 : bar->buttons[index].state;
    }
    case TB_BUTTONCOUNT:
        return static_cast<LRESULT>(bar->buttons.size());
    case TB_GETITEMRECT: {
        RECT* rect = reinterpret_cast<RECT*>(lParam);
        if (rect == nullptr || wParam >= bar->buttons.size()) {
            return FALSE;
        }
        *rect = bar->buttons[wParam].rect;
        return TRUE;
    }
    case WM_SIZE:
        FitToParent(bar);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT fills every pixel
    case WM_PAINT:
        Paint(bar);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(bar, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONDOWN:
        OnButtonDown(bar, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp(window, bar, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_CAPTURECHANGED:
        CancelPress(bar);
        return 0;
    case WM_MOUSELEAVE:
        bar->tracking = false;
        if (bar->pressed < 0) {
            SetHot(bar, -1);
        }
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK ToolbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto bar = std::make_unique<Toolbar>();
        bar->window = window;
        bar->style = reinterpret_cast<const CREATESTRUCTA*>(lParam)->style;
        Toolbars()[window] = std::move(bar);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        Toolbars().erase(window);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    Toolbar* bar = Find(window);
    if (bar == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return ToolbarMessage(window, bar, message, wParam, lParam);
}

}  // namespace

void WINAPI InitCommonControls(void)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = ToolbarProc;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = TOOLBARCLASSNAMEA;
    // A second call finds the class registered and changes nothing.
    RegisterClassExA(&windowClass);
}
