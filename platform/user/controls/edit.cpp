// The single-line "EDIT" control: a caret, a selection made by keys and by the pointer,
// typing (UTF-8 bytes arrive one WM_CHAR each and join into characters here), Home and End,
// Backspace and Delete, and Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V through the clipboard. The
// caret and both ends of the selection always stand on character boundaries. What the input
// method is composing is shown underlined in place of the selection, with its own cursor,
// and becomes text only when the input method commits it.
#include <windows.h>

#include <algorithm>
#include <string>

#include "control_common_internal.h"
#include "controls_internal.h"
#include "dialog_internal.h"
#include "message_internal.h"
#include "platform/backend/backend.h"
#include "text_input_internal.h"

namespace user {

namespace {

constexpr int MARGIN = 3;
// Longest text the control holds unless EM_LIMITTEXT says otherwise.
constexpr size_t DEFAULT_LIMIT = 32767;

struct Edit {
    std::string text;
    size_t anchor = 0;  // the fixed end of the selection
    size_t caret = 0;   // the moving end, where the caret stands
    size_t limit = DEFAULT_LIMIT;
    size_t scroll = 0;  // byte offset of the first character shown
    HFONT font = nullptr;
    std::string pending;  // lead bytes of a character still arriving
    bool dragging = false;
    std::string composition;       // what the input method composes, not part of the text
    size_t compositionCursor = 0;  // byte offset into the composition
};

Edit* StateOf(HWND e)
{
    return StatesOf<Edit>().Find(e);
}

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

size_t NextBoundary(const std::string& t, size_t at)
{
    if (at >= t.size()) {
        return t.size();
    }
    at++;
    while (at < t.size() && IsContinuation(static_cast<unsigned char>(t[at]))) {
        at++;
    }
    return at;
}

size_t PreviousBoundary(const std::string& t, size_t at)
{
    if (at == 0) {
        return 0;
    }
    at--;
    while (at > 0 && IsContinuation(static_cast<unsigned char>(t[at]))) {
        at--;
    }
    return at;
}

// Moves an offset back onto the start of the character it falls in.
size_t Snap(const std::string& t, size_t at)
{
    at = std::min(at, t.size());
    while (at > 0 && at < t.size() && IsContinuation(static_cast<unsigned char>(t[at]))) {
        at--;
    }
    return at;
}

// Bytes a character starting with this lead byte takes; 1 for a stray byte.
size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8) {
        return 4;
    }
    if (lead >= 0xE0) {
        return lead < 0xF0 ? 3 : 1;
    }
    if (lead >= 0xC2) {
        return 2;
    }
    return 1;
}

size_t SelStart(const Edit& s)
{
    return std::min(s.anchor, s.caret);
}

size_t SelEnd(const Edit& s)
{
    return std::max(s.anchor, s.caret);
}

int WidthOf(HWND e, const Edit& s, const std::string& text, size_t from, size_t to)
{
    if (to <= from) {
        return 0;
    }
    HDC dc = GetDC(e);
    HGDIOBJ old = SelectControlFont(dc, s.font);
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, text.data() + from, static_cast<int>(to - from), &size);
    SelectObject(dc, old);
    ReleaseDC(e, dc);
    return size.cx;
}

int TextWidth(HWND e, const Edit& s, size_t from, size_t to)
{
    return WidthOf(e, s, s.text, from, to);
}

// The first character shown, moved on from `scroll` until `caret` lies within the control's
// width.
size_t ScrollFor(HWND e, const Edit& s, const std::string& text, size_t scroll, size_t caret)
{
    RECT r;
    GetClientRect(e, &r);
    int room = std::max(1, static_cast<int>(r.right - r.left) - 2 * MARGIN);
    scroll = std::min(scroll, caret);
    while (scroll < caret && WidthOf(e, s, text, scroll, caret) > room) {
        scroll = NextBoundary(text, scroll);
    }
    return scroll;
}

// Scrolls so that the caret is within the control's width.
void KeepCaretVisible(HWND e, Edit& s)
{
    s.scroll = ScrollFor(e, s, s.text, s.scroll, s.caret);
}

void Changed(HWND e, Edit& s, bool notify)
{
    KeepCaretVisible(e, s);
    InvalidateRect(e, nullptr, FALSE);
    if (notify) {
        NotifyParent(e, EN_CHANGE);
    }
}

void MoveCaret(HWND e, Edit& s, size_t to, bool extend)
{
    s.caret = Snap(s.text, to);
    if (!extend) {
        s.anchor = s.caret;
    }
    Changed(e, s, false);
}

// Replaces the selection with text, cut at the limit on a character boundary.
void ReplaceSelection(HWND e, Edit& s, const std::string& insert)
{
    size_t start = SelStart(s), end = SelEnd(s);
    size_t room = s.limit - std::min(s.limit, s.text.size() - (end - start));
    std::string piece = insert.substr(0, std::min(room, insert.size()));
    if (piece.size() < insert.size()) {
        piece.resize(Snap(insert, piece.size()));
        MessageBeep(0);
    }
    if (piece.empty() && start == end) {
        return;
    }
    s.text.replace(start, end - start, piece);
    s.caret = s.anchor = start + piece.size();
    Changed(e, s, true);
}

size_t OffsetAt(HWND e, const Edit& s, int x)
{
    int left = MARGIN;
    size_t at = s.scroll;
    while (at < s.text.size()) {
        size_t next = NextBoundary(s.text, at);
        int mid = left + TextWidth(e, s, s.scroll, at) + TextWidth(e, s, at, next) / 2;
        if (x < mid) {
            return at;
        }
        at = next;
    }
    return s.text.size();
}

// The display's clipboard where it has one; otherwise text copied stays within the program,
// so copy and paste between controls still work.
std::string& LocalClipboard()
{
    static std::string text;
    return text;
}

void SetClipboardText(const std::string& text)
{
    backend::Backend* b = backend::Current();
    if (b == nullptr || !b->SetClipboardText(text)) {
        LocalClipboard() = text;
    }
}

bool GetClipboardText(std::string* text)
{
    backend::Backend* b = backend::Current();
    if (b != nullptr && b->GetClipboardText(text)) {
        return true;
    }
    *text = LocalClipboard();
    return !text->empty();
}

void Copy(const Edit& s)
{
    size_t start = SelStart(s), end = SelEnd(s);
    if (start != end) {
        SetClipboardText(s.text.substr(start, end - start));
    }
}

void Paste(HWND e, Edit& s)
{
    std::string text;
    if (!GetClipboardText(&text)) {
        return;
    }
    // One line only: a pasted line break ends what is taken.
    size_t cut = text.find_first_of("\r\n");
    if (cut != std::string::npos) {
        text.resize(cut);
    }
    ReplaceSelection(e, s, text);
}

LRESULT KeyDown(HWND e, Edit& s, WPARAM vk)
{
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    switch (vk) {
    case VK_LEFT:
        if (!shift && SelStart(s) != SelEnd(s)) {
            MoveCaret(e, s, SelStart(s), false);
        } else {
            MoveCaret(e, s, PreviousBoundary(s.text, s.caret), shift);
        }
        return 0;
    case VK_RIGHT:
        if (!shift && SelStart(s) != SelEnd(s)) {
            MoveCaret(e, s, SelEnd(s), false);
        } else {
            MoveCaret(e, s, NextBoundary(s.text, s.caret), shift);
        }
        return 0;
    case VK_HOME:
        MoveCaret(e, s, 0, shift);
        return 0;
    case VK_END:
        MoveCaret(e, s, s.text.size(), shift);
        return 0;
    case VK_DELETE:
        if (SelStart(s) == SelEnd(s)) {
            s.caret = NextBoundary(s.text, s.caret);
        }
        ReplaceSelection(e, s, "");
        return 0;
    case VK_BACK:
        if (SelStart(s) == SelEnd(s)) {
            s.caret = PreviousBoundary(s.text, s.caret);
        }
        ReplaceSelection(e, s, "");
        return 0;
    default:
        break;
    }
    if (control) {
        switch (vk) {
        case 'A':
            s.anchor = 0;
            s.caret = s.text.size();
            Changed(e, s, false);
            break;
        case 'C':
            Copy(s);
            break;
        case 'X':
            Copy(s);
            ReplaceSelection(e, s, "");
            break;
        case 'V':
            Paste(e, s);
            break;
        default:
            break;
        }
    }
    return 0;
}

void Char(HWND e, Edit& s, WPARAM wParam)
{
    unsigned char c = static_cast<unsigned char>(wParam & 0xFF);
    if (c < 0x20 || c == 0x7F) {
        return;  // control characters: Backspace and the Ctrl keys come as keys
    }
    if (IsContinuation(c)) {
        if (s.pending.empty()) {
            return;  // a stray continuation byte is no character
        }
        s.pending.push_back(static_cast<char>(c));
    } else {
        s.pending.assign(1, static_cast<char>(c));
    }
    if (s.pending.size() == SequenceLength(static_cast<unsigned char>(s.pending[0]))) {
        std::string ch;
        ch.swap(s.pending);
        if (ch.size() > 1 || static_cast<unsigned char>(ch[0]) < 0x80) {
            ReplaceSelection(e, s, ch);
        }
    }
}

// What the control shows: its text, or while the input method composes, the text with the
// composition in place of the selection; the selected part, the composition's part, and the
// caret, as byte offsets into what is shown.
struct Shown {
    std::string text;
    size_t scroll = 0;
    size_t bandStart = 0, bandEnd = 0;
    size_t composedStart = 0, composedEnd = 0;
    size_t caret = 0;
};

Shown WhatIsShown(HWND e, const Edit& s)
{
    Shown v;
    if (s.composition.empty()) {
        v.text = s.text;
        v.scroll = s.scroll;
        v.bandStart = std::max(SelStart(s), s.scroll);
        v.bandEnd = std::max(SelEnd(s), s.scroll);
        v.caret = s.caret;
        return v;
    }
    size_t start = SelStart(s);
    v.text = s.text.substr(0, start) + s.composition + s.text.substr(SelEnd(s));
    v.composedStart = start;
    v.composedEnd = start + s.composition.size();
    v.caret = start + s.compositionCursor;
    v.scroll = ScrollFor(e, s, v.text, std::min(s.scroll, start), v.caret);
    v.bandStart = v.bandEnd = v.caret;
    return v;
}

void Paint(HWND e, Edit& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(e, &ps);
    RECT r;
    GetClientRect(e, &r);
    bool enabled = IsWindowEnabled(e) != FALSE;
    bool focused = GetFocus() == e;
    PaintInputBox(dc, r, enabled, focused);

    HGDIOBJ old = SelectControlFont(dc, s.font);
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    int top = (r.bottom - r.top - tm.tmHeight) / 2;
    Shown v = WhatIsShown(e, s);
    auto x = [&](size_t at) {
        return MARGIN + WidthOf(e, s, v.text, v.scroll, at);
    };
    auto run = [&](size_t from, size_t to, COLORREF color) {
        if (to <= from) {
            return;
        }
        SetTextColor(dc, color);
        TextOutA(dc, x(from), top, v.text.data() + from, static_cast<int>(to - from));
    };
    auto fill = [&](int left, int y, int right, int bottom, COLORREF color) {
        FillSolid(dc, RECT{left, y, right, bottom}, color);
    };
    COLORREF ink = enabled ? RGB(0, 0, 0) : RGB(109, 109, 109);
    if (focused && v.bandEnd > v.bandStart) {
        run(v.scroll, v.bandStart, ink);
        fill(x(v.bandStart), top, x(v.bandEnd), top + tm.tmHeight, GetSysColor(COLOR_HIGHLIGHT));
        run(v.bandStart, v.bandEnd, RGB(255, 255, 255));
        run(v.bandEnd, v.text.size(), ink);
    } else {
        run(v.scroll, v.text.size(), ink);
    }
    if (v.composedEnd > v.composedStart) {
        int underline = top + tm.tmHeight - 1;
        fill(x(std::max(v.composedStart, v.scroll)), underline, x(v.composedEnd), underline + 1, ink);
    }
    if (focused) {
        int caret = x(v.caret);
        fill(caret, top, caret + 1, top + tm.tmHeight, RGB(0, 0, 0));
        // The input method's candidates open by the caret.
        PlaceTextInput(e, RECT{caret, top, caret + 1, top + tm.tmHeight});
    }
    SelectObject(dc, old);
    EndPaint(e, &ps);
}

}  // namespace

LRESULT CALLBACK EditProc(HWND e, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        Edit& s = StatesOf<Edit>().Make(e);
        if (cs->lpszName != nullptr) {
            s.text = cs->lpszName;
            s.caret = s.anchor = s.text.size();
        }
        return 0;
    }
    Edit* s = StateOf(e);
    if (s == nullptr) {
        return DefWindowProcA(e, message, wParam, lParam);
    }
    switch (message) {
    case WM_NCDESTROY:
        StatesOf<Edit>().Drop(e);
        return DefWindowProcA(e, message, wParam, lParam);
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        InvalidateRect(e, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(e, *s);
        return 0;
    case WM_SETFOCUS:
        NoteDialogFocus(e);
        InvalidateRect(e, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS:
        s->pending.clear();
        s->composition.clear();
        InvalidateRect(e, nullptr, FALSE);
        return 0;
    case WM_IME_STARTCOMPOSITION:
        return 0;
    case WM_IME_COMPOSITION:
        if (!CurrentComposition(e, &s->composition, &s->compositionCursor)) {
            s->composition.clear();
        }
        InvalidateRect(e, nullptr, FALSE);
        return 0;
    case WM_IME_ENDCOMPOSITION:
        s->composition.clear();
        InvalidateRect(e, nullptr, FALSE);
        return 0;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        s->text = text != nullptr ? text : "";
        if (s->text.size() > s->limit) {
            s->text.resize(Snap(s->text, s->limit));
        }
        s->caret = s->anchor = s->text.size();
        s->scroll = 0;
        Changed(e, *s, false);
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        if (buffer == nullptr || wParam == 0) {
            return 0;
        }
        size_t n = std::min(s->text.size(), static_cast<size_t>(wParam) - 1);
        s->text.copy(buffer, n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(s->text.size());
    case EM_SETSEL: {
        // -1 as the start takes the selection away; an end of -1 means the end of the text.
        auto clamp = [&](LPARAM v) {
            return v < 0 ? s->text.size() : static_cast<size_t>(v);
        };
        if (static_cast<int>(wParam) == -1) {
            s->anchor = s->caret;
        } else {
            s->anchor = Snap(s->text, clamp(static_cast<int>(wParam)));
            s->caret = Snap(s->text, clamp(lParam));
        }
        Changed(e, *s, false);
        return 0;
    }
    case EM_GETSEL: {
        DWORD start = static_cast<DWORD>(SelStart(*s)), end = static_cast<DWORD>(SelEnd(*s));
        if (wParam != 0) {
            *reinterpret_cast<DWORD*>(wParam) = start;
        }
        if (lParam != 0) {
            *reinterpret_cast<DWORD*>(lParam) = end;
        }
        return static_cast<LRESULT>(MAKELONG(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF)));
    }
    case EM_REPLACESEL:
        ReplaceSelection(e, *s, lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
        return 0;
    case EM_LIMITTEXT:
        s->limit = wParam == 0 ? DEFAULT_LIMIT : static_cast<size_t>(wParam);
        return 0;
    case WM_KEYDOWN:
        return KeyDown(e, *s, wParam);
    case WM_CHAR:
        Char(e, *s, wParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != e) {
            SetFocus(e);
        }
        bool shift = (wParam & MK_SHIFT) != 0;
        MoveCaret(e, *s, OffsetAt(e, *s, GET_X_LPARAM(lParam)), shift);
        s->dragging = true;
        SetCapture(e);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->dragging) {
            MoveCaret(e, *s, OffsetAt(e, *s, GET_X_LPARAM(lParam)), true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->dragging) {
            s->dragging = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        s->dragging = false;
        return 0;
    case WM_ENABLE:
        InvalidateRect(e, nullptr, FALSE);
        return 0;
    default:
        return DefWindowProcA(e, message, wParam, lParam);
    }
}

}  // namespace user
