// MessageBoxA: a small dialog built in code with the text wrapped to a readable width, an
// optional icon, and the buttons a Japanese system shows, answered by pointer, Enter, Escape
// (where a Cancel or OK button exists) and the access keys of Yes and No.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialog_internal.h"
#include "window_internal.h"

namespace user {

namespace {

// MessageBoxA turns the request into a Box on its own stack, describes a dialog with one text
// label and a row of buttons, and runs it modally with BoxProc as its procedure. The Box pointer
// travels as the init parameter, and BoxProc keeps it in a list keyed by dialog window so that
// later messages find it again. On WM_INITDIALOG, Layout measures with the dialog's own font,
// wraps the text, sizes and places everything and stores the height of the white area, which
// painting needs afterwards. A command from a button ends the dialog with that button's id, and
// this id becomes the return value.
constexpr int MARGIN = 12;
constexpr int ICON_SIZE = 32;
constexpr int ICON_GAP = 10;
constexpr int MAX_TEXT_WIDTH = 360;
constexpr int BUTTON_WIDTH = 75;
constexpr int BUTTON_HEIGHT = 23;
constexpr int BUTTON_GAP = 8;
constexpr int STRIP_PADDING = 10;
constexpr int TEXT_ID = 0xFFFF;

struct BoxButton {
    int id;
    const char* label;
};

// BoxProc's list holds plain pointers to this object, so it must outlive the dialog. It does,
// because it sits on MessageBoxA's stack while RunDialog runs.
struct Box {
    std::string text;
    UINT type = MB_OK;
    std::vector<BoxButton> buttons;
    int contentHeight = 0;  // the white area above the button strip
    HWND owner = nullptr;
};

// The order returned is the left-to-right order on screen and also the order that the
// default-button index in BoxProc counts in. A type not listed here gets a lone OK.
std::vector<BoxButton> ButtonsFor(UINT type)
{
    static const BoxButton OK = {IDOK, "OK"}, CANCEL = {IDCANCEL, "キャンセル"}, YES = {IDYES, "はい(&Y)"},
                           NO = {IDNO, "いいえ(&N)"}, ABORT = {IDABORT, "中止(&A)"},
                           RETRY = {IDRETRY, "再試行(&R)"}, IGNORE = {IDIGNORE, "無視(&I)"};
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {OK, CANCEL};
    case MB_ABORTRETRYIGNORE:
        return {ABORT, RETRY, IGNORE};
    case MB_YESNOCANCEL:
        return {YES, NO, CANCEL};
    case MB_YESNO:
        return {YES, NO};
    case MB_RETRYCANCEL:
        return {RETRY, CANCEL};
    default:
        return {OK};
    }
}

bool HasButton(const Box& box, int id)
{
    return std::any_of(box.buttons.begin(), box.buttons.end(),
                       [id](const BoxButton& b) { return b.id == id; });
}

// The result depends on the font selected into the DC, so the dialog's font must be selected
// first. The length passed is in bytes, not characters.
int Width(HDC dc, const std::string& text)
{
    SIZE size = {};
    GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// Length of a UTF-8 sequence by its lead byte: 0xE3, which starts the kana, gives 3. A stray
// continuation byte (0x80 to 0xBF) counts as 1, so a scan over malformed text still moves forward.
size_t CharLength(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Breaks the text into lines no wider than `width`: at a space where a line has one, else
// between any two characters, which suits Japanese text.
std::string Wrap(HDC dc, const std::string& text, int width)
{
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string paragraph =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Text with CR LF line ends would otherwise keep the CR as a character of the line.
        if (!paragraph.empty() && paragraph.back() == '\r') {
            paragraph.pop_back();
        }
        std::string line;
        size_t lastSpace = std::string::npos;
        for (size_t i = 0; i < paragraph.size();) {
            // The minimum keeps a sequence cut off at the end of the paragraph from running past
            // it.
            size_t n = std::min(CharLength(static_cast<unsigned char>(paragraph[i])), paragraph.size() - i);
            std::string next = line + paragraph.substr(i, n);
            // An empty line takes its first character even when that alone is wider than the
            // limit; without this the loop would never advance.
            if (!line.empty() && Width(dc, next) > width) {
                // A space at index 0 is no use as a break, since it would put out an empty line.
                if (lastSpace != std::string::npos && lastSpace > 0) {
                    out += line.substr(0, lastSpace) + "\n";
                    // The space at the break is dropped and the rest opens the next line: "hello
                    // wor" with lastSpace 5 puts out "hello" and goes on with "wor".
                    line = line.substr(lastSpace + 1);
                } else {
                    out += line + "\n";
                    line.clear();
                }
                lastSpace = std::string::npos;
                // i has not moved, so the character that did not fit is tried again on the
                // shortened line.
                continue;
            }
            if (paragraph[i] == ' ') {
                // The space is not yet appended, so the current length is the index it will have
                // in the line.
                lastSpace = line.size();
            }
            line = next;
            i += n;
        }
        out += line;
        if (end == std::string::npos) {
            break;
        }
        out += "\n";
        start = end + 1;
    }
    return out;
}

// Fills one pixel row; `right` is exclusive, so equal ends draw nothing.
void FillSpan(HDC dc, int left, int y, int right, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    RECT r = {left, y, right, y + 1};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void DrawIcon(HDC dc, UINT type, int x, int y)
{
    UINT icon = type & 0xF0;
    if (icon == MB_ICONWARNING) {
        // A yellow triangle with an exclamation mark.
        for (int row = 1; row < ICON_SIZE - 1; row++) {
            // Half the width grows from 0 at row 1 to 29 * 15 / 29 = 15 at row 30, where the outer
            // span reaches from x to x + 32, the full icon width.
            int half = (row - 1) * (ICON_SIZE / 2 - 1) / (ICON_SIZE - 3);
            FillSpan(dc, x + ICON_SIZE / 2 - half - 1, y + row, x + ICON_SIZE / 2 + half + 1,
                     RGB(160, 110, 0));
            // The yellow is one pixel narrower on both sides, which leaves the darker colour as an
            // outline; near the tip there is no room for it.
            if (half > 1) {
                FillSpan(dc, x + ICON_SIZE / 2 - half, y + row, x + ICON_SIZE / 2 + half, RGB(255, 200, 20));
            }
        }
        FillSpan(dc, x + ICON_SIZE / 2 - 2, y + ICON_SIZE - 2, x + ICON_SIZE / 2 + 2, RGB(160, 110, 0));
        for (int row = 10; row < 22; row++) {
            FillSpan(dc, x + 15, y + row, x + 18, RGB(0, 0, 0));
        }
        for (int row = 24; row < 27; row++) {
            FillSpan(dc, x + 15, y + row, x + 18, RGB(0, 0, 0));
        }
        return;
    }
    // The other icons: a disc with a sign in it.
    COLORREF disc = icon == MB_ICONERROR ? RGB(210, 40, 40) : RGB(30, 110, 210);
    const char* sign = icon == MB_ICONERROR ? "X" : icon == MB_ICONQUESTION ? "?" : "i";
    int r = ICON_SIZE / 2 - 1;
    for (int row = -r; row <= r; row++) {
        int half = 0;
        // Finds the widest half span inside the circle of radius 15: row 9 gives 12, as 144 + 81 =
        // 225 still fits and 169 + 81 does not.
        while ((half + 1) * (half + 1) + row * row <= r * r) {
            half++;
        }
        FillSpan(dc, x + ICON_SIZE / 2 - half, y + ICON_SIZE / 2 + row, x + ICON_SIZE / 2 + half, disc);
    }
    RECT box = {x, y, x + ICON_SIZE, y + ICON_SIZE};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextA(dc, sign, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void Layout(HWND dialog, Box& box)
{
    HDC dc = GetDC(dialog);
    // Measuring with the font the controls draw with is what makes the wrapped lines and label
    // sizes fit.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
    std::string wrapped = Wrap(dc, box.text, MAX_TEXT_WIDTH);
    RECT text = {0, 0, 0, 0};
    DrawTextA(dc, wrapped.c_str(), -1, &text, DT_CALCRECT | DT_NOPREFIX);
    int buttonWidth = BUTTON_WIDTH;
    for (const BoxButton& b : box.buttons) {
        RECT label = {0, 0, 0, 0};
        DrawTextA(dc, b.label, -1, &label, DT_CALCRECT | DT_SINGLELINE);
        // All buttons share one width, that of the widest label plus 16, but at least
        // BUTTON_WIDTH: a label 70 wide makes them 86.
        buttonWidth = std::max(buttonWidth, static_cast<int>(label.right) + 16);
    }
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);

    bool icon = (box.type & 0xF0) != 0;
    int textLeft = MARGIN + (icon ? ICON_SIZE + ICON_GAP : 0);
    int textHeight = text.bottom;
    // The taller of text and icon sets the height, and the other is centred against it. Text 15
    // high beside an icon gives a body of 32, a content height of 56 and a text top of 12 + 8 =
    // 20.
    int body = std::max(textHeight, icon ? ICON_SIZE : 0);
    box.contentHeight = 2 * MARGIN + body;
    int count = static_cast<int>(box.buttons.size());
    int buttonsWidth = count * buttonWidth + (count - 1) * BUTTON_GAP;
    int width =
        std::max(textLeft + static_cast<int>(text.right) + 2 * MARGIN, buttonsWidth + 2 * STRIP_PADDING);
    width = std::max(width, 180);
    int height = box.contentHeight + BUTTON_HEIGHT + 2 * STRIP_PADDING;

    HWND label = GetDlgItem(dialog, TEXT_ID);
    SetWindowTextA(label, wrapped.c_str());
    int textTop = MARGIN + (body - textHeight) / 2;
    MoveWindow(label, textLeft, textTop, text.right + 1, textHeight, FALSE);
    // The row is aligned to the right: one button of 75 in a box 180 wide starts at 95.
    int x = width - STRIP_PADDING - buttonsWidth;
    for (const BoxButton& b : box.buttons) {
        MoveWindow(GetDlgItem(dialog, b.id), x, box.contentHeight + STRIP_PADDING, buttonWidth, BUTTON_HEIGHT,
                   FALSE);
        x += buttonWidth + BUTTON_GAP;
    }

    // Over a visible owner the box is centred on it; otherwise on the screen.
    RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (box.owner != nullptr && IsWindowVisible(box.owner)) {
        GetWindowRect(box.owner, &area);
    }
    int left = area.left + (area.right - area.left - width) / 2;
    int top = area.top + (area.bottom - area.top - height) / 2;
    // The inner maximum keeps the upper bound from falling below 0, which std::clamp does not
    // allow; a box larger than the screen then starts at 0.
    left = std::clamp(left, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - width));
    top = std::clamp(top, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - height));
    SetWindowPos(dialog, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Several boxes can be open at once, one nested in another's loop, so the state is looked up
    // by window. Before WM_INITDIALOG and after WM_NCDESTROY the lookup finds nothing and box
    // stays null.
    static std::vector<std::pair<HWND, Box*>> boxes;
    Box* box = nullptr;
    for (auto& [h, b] : boxes) {
        if (h == dialog) {
            box = b;
        }
    }
    switch (message) {
    case WM_INITDIALOG: {
        box = reinterpret_cast<Box*>(lParam);
        boxes.emplace_back(dialog, box);
        Layout(dialog, *box);
        // These bits hold the zero-based default button: MB_DEFBUTTON2 (0x100) gives 1. An index
        // beyond the buttons present falls back to the first.
        UINT which = (box->type & 0xF00) >> 8;
        size_t index = which < box->buttons.size() ? which : 0;
        HWND initial = GetDlgItem(dialog, box->buttons[index].id);
        SendMessageA(dialog, DM_SETDEFID, box->buttons[index].id, 0);
        SetDialogFocus(dialog, initial);
        // FALSE tells the dialog code that the focus has already been set here.
        return FALSE;
    }
    case WM_NCDESTROY:
        // The entry has to go with the window, because the Box it points to ends when MessageBoxA
        // returns.
        std::erase_if(boxes, [dialog](const auto& e) { return e.first == dialog; });
        return FALSE;
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    case WM_PAINT: {
        if (box == nullptr) {
            return FALSE;
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(dialog, &ps);
        RECT client;
        GetClientRect(dialog, &client);
        RECT content = {0, 0, client.right, box->contentHeight};
        FillRect(dc, &content, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (box->type & 0xF0) {
            int body = box->contentHeight - 2 * MARGIN;
            DrawIcon(dc, box->type, MARGIN, MARGIN + (body - ICON_SIZE) / 2);
        }
        EndPaint(dialog, &ps);
        return TRUE;
    }
    case WM_COMMAND: {
        if (box == nullptr) {
            return FALSE;
        }
        int id = LOWORD(wParam);
        // An id without a button is swallowed, so Escape does nothing in a Yes/No box and the user
        // has to choose.
        if (HasButton(*box, id)) {
            EndDialog(dialog, id);
        } else if (id == IDCANCEL && (box->type & MB_TYPEMASK) == MB_OK) {
            EndDialog(dialog, IDOK);  // Escape and the close box answer a lone OK button
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

}  // namespace user

using namespace user;

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (owner != nullptr && !IsWindow(owner)) {
        return 0;
    }
    Box box;
    box.text = text != nullptr ? text : "";
    box.type = type;
    box.buttons = ButtonsFor(type);
    // This top-level window serves for centring in Layout; RunDialog receives the owner as the
    // caller gave it.
    box.owner = owner != nullptr ? TopLevelOf(owner) : nullptr;

    DialogDescription d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN;
    // A provisional size; Layout replaces it once the text has been measured.
    d.cx = 100;
    d.cy = 50;
    d.caption = caption != nullptr ? caption : "エラー";
    d.fontName = "Meiryo UI";
    d.pointSize = 9;
    d.charSet = SHIFTJIS_CHARSET;
    DialogControl label;
    label.className = "STATIC";
    label.id = TEXT_ID;
    // SS_NOPREFIX shows an ampersand in the text as it is, in step with the DT_NOPREFIX that
    // Layout measures with.
    label.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | WS_GROUP;
    d.controls.push_back(label);
    for (size_t k = 0; k < box.buttons.size(); k++) {
        DialogControl b;
        b.className = "BUTTON";
        b.text = box.buttons[k].label;
        b.id = box.buttons[k].id;
        b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (k == 0 ? BS_DEFPUSHBUTTON | WS_GROUP : BS_PUSHBUTTON);
        d.controls.push_back(b);
    }
    INT_PTR result = RunDialog(d, owner, BoxProc, reinterpret_cast<LPARAM>(&box));
    // A result of zero or below means no button was chosen, and the caller sees it as 0.
    return result > 0 ? static_cast<int>(result) : 0;
}

// Plays no sound and reports success whatever the type.
BOOL WINAPI MessageBeep(UINT)
{
    return TRUE;
}
