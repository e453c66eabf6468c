// What the control classes share: each control's state kept by its window, the
// notifications they send their parents, and the small pieces of their look (solid fills and
// frames, the font they draw with, the background the parent chooses, an entry of a list).
// Layer-internal.
#pragma once

#include <windows.h>

#include <map>
#include <string>

namespace user {

// The states of one control class by window: made when the control first needs one and
// dropped at WM_NCDESTROY.
template <typename State>
class ControlStates {
public:
    State& Make(HWND window) { return states_[window]; }
    State* Find(HWND window)
    {
        auto it = states_.find(window);
        return it != states_.end() ? &it->second : nullptr;
    }
    void Drop(HWND window) { states_.erase(window); }
    // The first control whose state passes `test`, or null.
    template <typename Test>
    HWND FindWhere(Test test) const
    {
        for (const auto& [window, state] : states_) {
            if (test(state)) {
                return window;
            }
        }
        return nullptr;
    }

private:
    std::map<HWND, State> states_;
};

// The one table of a class's states; each class names its own state type.
template <typename State>
ControlStates<State>& StatesOf()
{
    static ControlStates<State> states;
    return states;
}

// Tells the control's parent of `code` through WM_COMMAND, as notifications travel.
void NotifyParent(HWND control, WORD code);

// The control's whole window text.
std::string ControlText(HWND control);

// WM_SETTEXT and WM_ENABLE for a control that shows its window text: the text is kept as
// every window keeps it, and the control is drawn again.
LRESULT RedrawOnChange(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

void FillSolid(HDC dc, const RECT& r, COLORREF color);
void FrameSolid(HDC dc, const RECT& r, COLORREF color);

// The box of a control that takes input: white inside (grey while disabled), in a frame
// that is blue while the control is in use (it has the keyboard, or its list is open).
void PaintInputBox(HDC dc, const RECT& r, bool enabled, bool active);

// Selects the font the control was given, or the default GUI font while it has none;
// returns what was selected before, to be selected again when the drawing is done.
HGDIOBJ SelectControlFont(HDC dc, HFONT font);
// The metrics of the control's font, as SelectControlFont chooses it; false when there are
// none.
bool ControlFontMetrics(HWND control, HFONT font, TEXTMETRICA* metrics);

// The brush the parent answers `ctlColorMessage` (WM_CTLCOLORSTATIC, WM_CTLCOLORBTN) with,
// or the button face's when it leaves the choice to the system.
HBRUSH ParentBackground(HWND control, HDC dc, UINT ctlColorMessage);

// One entry of a list in its row: the text on one line, a little in from the left and
// centred from top to bottom, over a band of `band` where it is given.
void PaintListEntry(HDC dc, const RECT& row, const std::string& text, const COLORREF* band, COLORREF ink);

}  // namespace user
