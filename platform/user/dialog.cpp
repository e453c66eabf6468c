// The dialog manager: dialogs made from templates, their font and dialog units, the default
// dialog procedure, the modal run with the owner disabled, and EndDialog.
#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "dialog_internal.h"
#include "modal_internal.h"
#include "platform/rc/rc_tables_internal.h"
#include "platform/user/controls/controls_internal.h"
#include "window_internal.h"

namespace user {

namespace {

// Builds a dialog window and its controls from a description, runs it modally and returns the
// value given to EndDialog. DialogBoxParamA turns a resource template into that description and
// RunDialog does the rest, while DefDlgProcA offers messages to the caller's procedure before its
// own defaults. They share one DialogState per window, entered after the window is created and
// erased at WM_NCDESTROY. EndDialog only marks that state; the modal loop notices the mark, and
// RunDialog then destroys the window.
struct DialogState {
    DLGPROC procedure = nullptr;
    HWND owner = nullptr;
    HFONT font = nullptr;
    int baseX = 6, baseY = 13;  // pixels per 4 horizontal and 8 vertical dialog units
    INT_PTR result = 0;
    bool ended = false;
    HWND savedFocus = nullptr;
    int defaultId = IDOK;
};

// A std::map keeps its elements in place, so a reference to one dialog's state stays valid while
// other dialogs open and close. It ends when that dialog's own entry is erased.
std::map<HWND, DialogState>& Dialogs()
{
    static std::map<HWND, DialogState> dialogs;
    return dialogs;
}

DialogState* StateOf(HWND dialog)
{
    auto it = Dialogs().find(dialog);
    return it != Dialogs().end() ? &it->second : nullptr;
}

// Fonts of dialogs are kept for the whole run, one per face, size and character set, so
// that opening a dialog again costs no font lookup.
HFONT DialogFont(const std::string& face, int pointSize, BYTE charSet)
{
    static std::map<std::tuple<std::string, int, BYTE>, HFONT> fonts;
    auto key = std::make_tuple(face, pointSize, charSet);
    auto it = fonts.find(key);
    if (it != fonts.end()) {
        return it->second;
    }
    LOGFONTA log = {};
    // Points to pixels at 96 per inch, rounded: 8 points give (768 + 36) / 72 = 11. The negative
    // sign asks for this as the height of the characters, without the internal leading.
    log.lfHeight = -((pointSize * 96 + 36) / 72);
    log.lfWeight = FW_NORMAL;
    log.lfCharSet = charSet;
    // At most 31 characters are copied; the structure was zeroed, so the name stays terminated.
    size_t n = std::min(face.size(), static_cast<size_t>(LF_FACESIZE - 1));
    std::copy_n(face.data(), n, log.lfFaceName);
    HFONT font = CreateFontIndirectA(&log);
    fonts.emplace(key, font);
    return font;
}

// Dialog base units as Windows derives them from a dialog's font: the average width of the
// Latin letters, rounded, and the font's height.
void BaseUnits(HFONT font, int* baseX, int* baseY)
{
    // Keying by handle works because DialogFont keeps its fonts for the whole run, so a handle is
    // not reused for another font. When measuring fails, the values the caller passed in stay and
    // are remembered.
    static std::map<HFONT, std::pair<int, int>> known;
    auto it = known.find(font);
    if (it != known.end()) {
        *baseX = it->second.first;
        *baseY = it->second.second;
        return;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm = {};
    SIZE size = {};
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The width of 52 letters divided by 26 is twice the average, and adding 1 before halving
    // rounds it: 338 pixels give 13, then 14 / 2 = 7.
    if (GetTextMetricsA(dc, &tm) && GetTextExtentPoint32A(dc, LETTERS, 52, &size)) {
        *baseX = std::max(1, static_cast<int>((size.cx / 26 + 1) / 2));
        *baseY = std::max(1, static_cast<int>(tm.tmHeight));
    }
    // The font has to leave the device context before that is deleted, since it stays in use.
    SelectObject(dc, old);
    DeleteDC(dc);
    known[font] = {*baseX, *baseY};
}

// value * numerator / denominator, rounded half away from zero.
int Scale(int value, int numerator, int denominator)
{
    // With a base of 6, 7 units give (42 + 2) / 4 = 11 and -7 give -11. The product is formed in
    // 64 bits so that it cannot overflow.
    long long p = static_cast<long long>(value) * numerator;
    return static_cast<int>(p >= 0 ? (p + denominator / 2) / denominator
                                   : (p - denominator / 2) / denominator);
}

RECT ToPixels(int x, int y, int cx, int cy, int baseX, int baseY)
{
    // Scales the edges and not the sizes, so controls that touch in the template touch on the
    // screen. With baseX 6, a control at 1 with width 1 runs from 2 to 3, and its neighbour at 2
    // starts at 3; scaling the width alone would give 2 and overlap it.
    return RECT{Scale(x, baseX, 4), Scale(y, baseY, 8), Scale(x + cx, baseX, 4), Scale(y + cy, baseY, 8)};
}

HWND FirstTabStop(HWND dialog)
{
    return GetNextDlgTabItem(dialog, nullptr, FALSE);
}

// The result of a dialog procedure for the messages whose answer is the value itself.
bool ReturnsValueDirectly(UINT message)
{
    switch (message) {
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool IsDialog(HWND window)
{
    return StateOf(window) != nullptr;
}

int DialogDefaultId(HWND dialog)
{
    DialogState* s = StateOf(dialog);
    return s != nullptr ? s->defaultId : IDOK;
}

void RegisterSystemClasses()
{
    // RunDialog calls this for each dialog, but the classes are registered only the first time.
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    struct Entry {
        const char* name;
        WNDPROC procedure;
        UINT style;
    };
    // CS_DBLCLKS is what makes a second quick click arrive as WM_LBUTTONDBLCLK, which the list box
    // needs for LBN_DBLCLK.
    const Entry entries[] = {
        {"BUTTON", ButtonProc, CS_DBLCLKS},       {"STATIC", StaticProc, 0},
        {"COMBOBOX", ComboBoxProc, CS_DBLCLKS},   {COMBO_LIST_CLASS, ComboListProc, CS_SAVEBITS},
        {"EDIT", EditProc, CS_DBLCLKS},           {"LISTBOX", ListBoxProc, CS_DBLCLKS},
        {DIALOG_CLASS, DefDlgProcA, CS_SAVEBITS},
    };
    for (const Entry& e : entries) {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.style = e.style;
        wc.lpfnWndProc = e.procedure;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = e.name;
        RegisterClassExA(&wc);
    }
}

// Returns -1 when the owner's handle is stale, the window cannot be created or it is gone after
// WM_INITDIALOG, and 0 when it is destroyed later without EndDialog. The order is fixed: create
// hidden, add the controls, initialise, disable the owner, show, run the loop, enable the owner,
// destroy.
INT_PTR RunDialog(const DialogDescription& d, HWND owner, DLGPROC procedure, LPARAM param)
{
    if (owner != nullptr) {
        if (GetWindow(owner) == nullptr) {
            return -1;
        }
        // A child may be passed as owner, but the whole window around it has to be disabled, and
        // the position is taken from that window's client area too.
        owner = TopLevelOf(owner);
    }
    RegisterSystemClasses();
    HFONT font = DialogFont(d.fontName, d.pointSize, d.charSet);
    int baseX = 6, baseY = 13;
    BaseUnits(font, &baseX, &baseY);

    // The template's position is relative to the owner's client area; the dialog is kept
    // on the screen.
    RECT r = ToPixels(d.x, d.y, d.cx, d.cy, baseX, baseY);
    POINT origin = {0, 0};
    if (owner != nullptr && !(d.style & DS_ABSALIGN)) {
        ClientToScreen(owner, &origin);
    }
    int width = r.right - r.left, height = r.bottom - r.top;
    int x = origin.x + r.left, y = origin.y + r.top;
    int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    if (screenW > 0 && screenH > 0) {
        // With a screen 1024 wide and a dialog of 300, x ends between 0 and 724. A dialog wider
        // than the screen starts at 0, and the inner max keeps the clamp's bounds in order.
        x = std::clamp(x, 0, std::max(0, screenW - width));
        y = std::clamp(y, 0, std::max(0, screenH - height));
    }
    // WS_VISIBLE is removed so that the dialog appears only after its controls exist and
    // WM_INITDIALOG has filled them.
    DWORD style = (d.style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    HWND dialog = CreateWindowExA(d.exStyle, DIALOG_CLASS, d.caption.c_str(), style, x, y, width, height,
                                  owner, nullptr, nullptr, nullptr);
    if (dialog == nullptr) {
        return -1;
    }
    // Until this entry exists DefDlgProcA finds no state, so the messages sent during creation do
    // not reach the caller's procedure; WM_SETFONT below is the first it sees.
    DialogState& state = Dialogs()[dialog];
    state.procedure = procedure;
    state.owner = owner;
    state.font = font;
    state.baseX = baseX;
    state.baseY = baseY;
    SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    std::vector<HWND> made;
    for (const DialogControl& c : d.controls) {
        RECT cr = ToPixels(c.x, c.y, c.cx, c.cy, baseX, baseY);
        HWND control =
            CreateWindowExA(c.exStyle, c.className.c_str(), c.text.c_str(), (c.style | WS_CHILD) & ~WS_POPUP,
                            cr.left, cr.top, cr.right - cr.left, cr.bottom - cr.top, dialog,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), nullptr, nullptr);
        // A control that cannot be created is left out and the dialog opens without it.
        if (control == nullptr) {
            continue;
        }
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The class is checked because the same style bits mean something else in other classes.
        // If several buttons carry the style, the last one counts.
        if ((c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && c.className == "BUTTON") {
            state.defaultId = c.id;
        }
        made.push_back(control);
    }
    // The first control of the template lies on top and comes first in the tab order.
    for (HWND control : made) {
        // Each control goes below those moved before it, so sending A, B and C to the bottom in
        // turn leaves A on top and C last.
        SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    }

    HWND first = FirstTabStop(dialog);
    LRESULT focusDefault = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // The procedure may have destroyed the dialog, and its state with it, while initialising.
    if (!IsWindow(dialog)) {
        return -1;
    }
    // A procedure that answers FALSE has set the focus itself, so it is left alone.
    if (focusDefault && first != nullptr) {
        SetDialogFocus(dialog, first);
    }
    // An owner that was disabled before, for instance by another dialog, must stay so afterwards;
    // only what is disabled here is undone.
    bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
    if (ownerWasEnabled) {
        EnableWindow(owner, FALSE);
    }
    HWND focus = GetFocus();
    ShowWindow(dialog, SW_SHOW);
    // Showing activates the dialog, whose activation puts the focus back where it was.
    if (focus != nullptr && IsChild(dialog, focus) && GetFocus() != focus) {
        SetFocus(focus);
    }

    ModalLoop loop;
    // The state is looked up by handle at each check, because the entry may be erased while the
    // loop runs and the reference held above would then dangle.
    loop.ended = [dialog] {
        DialogState* s = StateOf(dialog);
        return s == nullptr || s->ended || !IsWindow(dialog);
    };
    loop.filter = [dialog](MSG& m) {
        return IsDialogMessageA(dialog, &m) != FALSE;
    };
    loop.idle = [dialog, owner, &d] {
        if (owner != nullptr && !(d.style & DS_NOIDLEMSG)) {
            SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
        }
    };
    RunModalLoop(loop);

    DialogState* s = StateOf(dialog);
    // The result is copied out here because DestroyWindow below erases the entry that holds it.
    INT_PTR result = s != nullptr && s->ended ? s->result : 0;
    // The owner is enabled again before the dialog goes, so that the activation returns to it.
    if (ownerWasEnabled && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
    }
    if (IsWindow(dialog)) {
        // Asked before hiding, which can itself change the active window. If the user has moved to
        // another window meanwhile, the owner is not brought forward.
        bool wasActive = GetActiveWindow() == dialog;
        ShowWindow(dialog, SW_HIDE);
        if (owner != nullptr && IsWindow(owner) && (wasActive || GetActiveWindow() == nullptr)) {
            SetActiveWindow(owner);
        }
        DestroyWindow(dialog);
    }
    return result;
}

}  // namespace user

using namespace user;

INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM param)
{
    // Templates are found by number only; a name given as a string fails with -1.
    if (!IS_INTRESOURCE(templateName)) {
        return -1;
    }
    const rc::Dialog* t = rc::FindDialog(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(templateName)));
    if (t == nullptr) {
        return -1;
    }
    DialogDescription d;
    d.style = t->style;
    d.exStyle = t->exStyle;
    d.x = t->x;
    d.y = t->y;
    d.cx = t->cx;
    d.cy = t->cy;
    // Missing strings become empty ones, since a std::string must not be built from null.
    d.caption = t->caption != nullptr ? t->caption : "";
    // Without DS_SETFONT the font fields of a template mean nothing, and the description keeps its
    // initial values.
    if (t->style & DS_SETFONT) {
        d.fontName = t->fontName != nullptr ? t->fontName : "";
        d.pointSize = t->pointSize;
    }
    for (size_t k = 0; k < t->count; k++) {
        const rc::DialogItem& item = t->items[k];
        DialogControl c;
        c.className = item.className != nullptr ? item.className : "";
        c.text = item.text != nullptr ? item.text : "";
        c.id = item.id;
        c.style = item.style;
        c.exStyle = item.exStyle;
        c.x = item.x;
        c.y = item.y;
        c.cx = item.cx;
        c.cy = item.cy;
        d.controls.push_back(std::move(c));
    }
    return RunDialog(d, owner, procedure, param);
}

// The window still exists on return, so the procedure can go on using it until the message is
// done. A second call before the loop ends replaces the result.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result)
{
    DialogState* s = StateOf(dialog);
    if (s == nullptr) {
        return FALSE;
    }
    s->result = result;
    s->ended = true;
    return TRUE;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    // A missing control gives 0, which the caller cannot tell from a control that answers 0.
    return control != nullptr ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect)
{
    DialogState* s = StateOf(dialog);
    if (s == nullptr || rect == nullptr) {
        return FALSE;
    }
    *rect = ToPixels(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, s->baseX,
                     s->baseY);
    return TRUE;
}

// A nonzero answer from the dialog procedure ends the handling, and the sender then gets 0 except
// for the messages in ReturnsValueDirectly. With no state, the defaults below apply alone.
LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogState* s = StateOf(dialog);
    if (s != nullptr && s->procedure != nullptr) {
        INT_PTR handled = s->procedure(dialog, message, wParam, lParam);
        if (ReturnsValueDirectly(message)) {
            // A colour message answered with null falls through to the default brush.
            // WM_INITDIALOG is returned even when FALSE, since that answer tells RunDialog to
            // leave the focus.
            if (handled || message == WM_INITDIALOG) {
                return handled;
            }
        } else if (handled) {
            return 0;
        }
        // The procedure may have destroyed the dialog, so the old pointer cannot be used further.
        s = StateOf(dialog);
    }
    switch (message) {
    case WM_NCDESTROY:
        Dialogs().erase(dialog);
        return DefWindowProcA(dialog, message, wParam, lParam);
    case WM_INITDIALOG:
        return TRUE;
    case WM_SETFONT:
        if (s != nullptr) {
            s->font = reinterpret_cast<HFONT>(wParam);
        }
        return 0;
    case WM_GETFONT:
        return s != nullptr ? reinterpret_cast<LRESULT>(s->font) : 0;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CLOSE: {
        // The close box and Alt+F4 act as the Cancel button, when there is one to press.
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        // A disabled Cancel button blocks closing. With no such control the command is still sent,
        // with a null handle, so the procedure can end the dialog.
        if (cancel == nullptr || IsWindowEnabled(cancel)) {
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(cancel));
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (s == nullptr) {
            return 0;
        }
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != nullptr && IsChild(dialog, focus)) {
                // Remembered when the dialog is deactivated, so that the user returns to the same
                // control on the next activation.
                s->savedFocus = focus;
            }
        } else {
            HWND target = IsWindow(s->savedFocus) && IsChild(dialog, s->savedFocus) ? s->savedFocus
                                                                                    : FirstTabStop(dialog);
            // A focus that is already on one of the dialog's controls is not moved.
            if (target != nullptr && (GetFocus() == nullptr || !IsChild(dialog, GetFocus()))) {
                SetDialogFocus(dialog, target);
            }
        }
        return 0;
    case WM_SETFOCUS: {
        // The dialog window does not keep the focus itself but hands it to the remembered control,
        // or to the first tab stop.
        HWND target = s != nullptr && IsWindow(s->savedFocus) ? s->savedFocus : FirstTabStop(dialog);
        if (target != nullptr) {
            SetDialogFocus(dialog, target);
        }
        return 0;
    }
    case DM_GETDEFID:
        return s != nullptr ? MAKELRESULT(s->defaultId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
        if (s != nullptr) {
            s->defaultId = static_cast<int>(wParam);
            NoteDialogFocus(GetFocus());
        }
        return TRUE;
    case WM_NEXTDLGCTL: {
        // The low word of lParam decides how wParam is read: as the handle of the control to
        // focus, or as a direction, where nonzero means the previous tab stop.
        HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                     : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
        if (target != nullptr) {
            SetDialogFocus(dialog, target);
        }
        return 0;
    }
    default:
        return DefWindowProcA(dialog, message, wParam, lParam);
    }
}
