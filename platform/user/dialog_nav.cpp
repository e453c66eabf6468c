// Keyboard navigation in dialogs: Tab and Shift+Tab over the tab stops, arrow keys inside a
// group, Enter for the default button, Escape for Cancel, access keys, and the default
// button's look following the focus.
#include <windows.h>

#include <cctype>

#include "dialog_internal.h"
#include "window_internal.h"

namespace user {

namespace {

// The key whose character the access-key handling already used; the character message that
// may follow it is not acted on twice.
WPARAM SwallowedKey = 0;

bool Usable(HWND control)
{
    return IsWindowVisible(control) && IsWindowEnabled(control);
}

UINT DialogCode(HWND control, MSG* message)
{
    return static_cast<UINT>(SendMessageA(control, WM_GETDLGCODE, message != nullptr ? message->wParam : 0,
                                          reinterpret_cast<LPARAM>(message)));
}

bool IsPushButton(HWND control)
{
    return control != nullptr && (DialogCode(control, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
}

// The dialog's controls in tab order, which is their stacking order, topmost first.
std::vector<HWND> Controls(HWND dialog)
{
    Window* d = GetWindow(dialog);
    return d != nullptr ? d->children : std::vector<HWND>{};
}

void Click(HWND dialog, HWND control)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
}

// The access key of a control's text: the character after a single '&'.
int AccessKey(HWND control)
{
    Window* w = GetWindow(control);
    if (w == nullptr) {
        return 0;
    }
    const std::string& t = w->text;
    for (size_t i = 0; i + 1 < t.size(); i++) {
        if (t[i] == '&') {
            if (t[i + 1] == '&') {
                i++;
                continue;
            }
            unsigned char c = static_cast<unsigned char>(t[i + 1]);
            return c < 0x80 ? std::toupper(c) : 0;
        }
    }
    return 0;
}

// Acts on an access key: a push button is pressed, a label moves the focus to the control
// after it. False when no control of the dialog has that key.
bool UseAccessKey(HWND dialog, int key)
{
    key = key < 0x80 ? std::toupper(key) : key;
    if (key == 0) {
        return false;
    }
    std::vector<HWND> controls = Controls(dialog);
    for (size_t k = 0; k < controls.size(); k++) {
        HWND c = controls[k];
        if (!Usable(c) || AccessKey(c) != key) {
            continue;
        }
        UINT code = DialogCode(c, nullptr);
        if (code & DLGC_STATIC) {
            HWND next = GetNextDlgTabItem(dialog, c, FALSE);
            if (next != nullptr) {
                SetDialogFocus(dialog, next);
            }
        } else if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            SetDialogFocus(dialog, c);
            Click(dialog, c);
        } else {
            SetDialogFocus(dialog, c);
        }
        return true;
    }
    return false;
}

void PressDefault(HWND dialog, HWND focus)
{
    HWND target = IsPushButton(focus) ? focus : GetDlgItem(dialog, DialogDefaultId(dialog));
    if (target == nullptr) {
        // A dialog without such a button still hears of Enter, as IDOK.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(DialogDefaultId(dialog), BN_CLICKED), 0);
        return;
    }
    if (IsWindowEnabled(target)) {
        Click(dialog, target);
    }
}

}  // namespace

void SetDialogFocus(HWND dialog, HWND control)
{
    if (control == nullptr || !IsChild(dialog, control)) {
        return;
    }
    SetFocus(control);
    NoteDialogFocus(control);
}

void NoteDialogFocus(HWND control)
{
    HWND dialog = GetParent(control);
    if (control == nullptr || !IsDialog(dialog)) {
        return;
    }
    bool onButton = IsPushButton(control);
    int defaultId = DialogDefaultId(dialog);
    for (HWND c : Controls(dialog)) {
        UINT code = DialogCode(c, nullptr);
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
            continue;
        }
        bool shouldBeDefault = onButton ? c == control : GetDlgCtrlID(c) == defaultId;
        bool isDefault = (code & DLGC_DEFPUSHBUTTON) != 0;
        if (shouldBeDefault != isDefault) {
            SendMessageA(c, BM_SETSTYLE, shouldBeDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        }
    }
}

}  // namespace user

using namespace user;

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> controls = Controls(dialog);
    int n = static_cast<int>(controls.size());
    if (n == 0) {
        return nullptr;
    }
    int at = -1;
    for (int k = 0; k < n; k++) {
        if (controls[k] == control) {
            at = k;
        }
    }
    if (at < 0) {
        at = previous ? 0 : n - 1;
    }
    for (int step = 1; step <= n; step++) {
        int k = ((at + (previous ? -step : step)) % n + n) % n;
        HWND c = controls[k];
        if ((GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP) && Usable(c)) {
            return c;
        }
    }
    return control != nullptr && Usable(control) ? control : nullptr;
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> controls = Controls(dialog);
    int n = static_cast<int>(controls.size());
    int at = -1;
    for (int k = 0; k < n; k++) {
        if (controls[k] == control) {
            at = k;
        }
    }
    if (at < 0) {
        return nullptr;
    }
    // The group runs from a control with WS_GROUP (or the first control) up to the next one.
    auto startsGroup = [&](int k) {
        return k == 0 || (GetWindowLongA(controls[k], GWL_STYLE) & WS_GROUP);
    };
    int first = at;
    while (!startsGroup(first)) {
        first--;
    }
    int last = at;
    while (last + 1 < n && !startsGroup(last + 1)) {
        last++;
    }
    int size = last - first + 1;
    for (int step = 1; step < size; step++) {
        int k = first + ((at - first + (previous ? -step : step)) % size + size) % size;
        HWND c = controls[k];
        if (Usable(c) && !(DialogCode(c, nullptr) & DLGC_STATIC)) {
            return c;
        }
    }
    return control;
}

BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG m)
{
    if (m == nullptr || !IsWindow(dialog) || (m->hwnd != dialog && !IsChild(dialog, m->hwnd))) {
        return FALSE;
    }
    HWND focus = GetFocus();
    if (focus != nullptr && !IsChild(dialog, focus)) {
        focus = nullptr;
    }
    UINT code = focus != nullptr ? DialogCode(focus, m) : 0;
    switch (m->message) {
    case WM_KEYDOWN:
        if (code & DLGC_WANTMESSAGE) {
            break;
        }
        switch (m->wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) {
                break;
            }
            if (HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0)) {
                SetDialogFocus(dialog, next);
            }
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (code & DLGC_WANTARROWS) {
                break;
            }
            if (focus != nullptr) {
                HWND next = GetNextDlgGroupItem(dialog, focus, m->wParam == VK_LEFT || m->wParam == VK_UP);
                if (next != nullptr && next != focus) {
                    SetDialogFocus(dialog, next);
                }
            }
            return TRUE;
        case VK_RETURN:
            PressDefault(dialog, focus);
            return TRUE;
        case VK_ESCAPE: {
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            if (cancel == nullptr || IsWindowEnabled(cancel)) {
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(cancel));
            }
            return TRUE;
        }
        default:
            break;
        }
        break;
    case WM_SYSKEYDOWN: {
        // Alt with a letter or digit is an access key; the layer makes no WM_SYSCHAR for it.
        int vk = static_cast<int>(m->wParam);
        if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
            SwallowedKey = static_cast<WPARAM>(vk);
            if (UseAccessKey(dialog, vk)) {
                return TRUE;
            }
        }
        break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (m->wParam == SwallowedKey) {
            SwallowedKey = 0;
        }
        break;
    case WM_CHAR:
    case WM_SYSCHAR: {
        WPARAM ch = m->wParam;
        if (ch < 0x80 && SwallowedKey != 0 &&
            static_cast<WPARAM>(std::toupper(static_cast<int>(ch))) == SwallowedKey) {
            return TRUE;
        }
        if (m->message == WM_CHAR && (code & DLGC_WANTCHARS)) {
            break;
        }
        if (ch >= 0x21 && ch < 0x80 && UseAccessKey(dialog, static_cast<int>(ch))) {
            return TRUE;
        }
        if (m->message == WM_CHAR && ch < 0x20) {
            return TRUE;  // Enter, Escape and Tab were handled as keys
        }
        break;
    }
    default:
        break;
    }
    TranslateMessage(m);
    DispatchMessageA(m);
    return TRUE;
}
