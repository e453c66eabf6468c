// The dialog manager's entry points that the controls, the message box and the common
// dialogs share: the dialog class, dialogs made from a description, and the focus and
// default button of a dialog. Layer-internal.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace user {

// Registers the control classes and the dialog class once, before the first window is made.
void RegisterSystemClasses();

constexpr char DIALOG_CLASS[] = "#32770";

// One control of a dialog description, in dialog units.
struct DialogControl {
    std::string className;
    std::string text;
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

// A dialog as a template describes it; positions and sizes in dialog units.
struct DialogDescription {
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    std::string fontName;  // empty: the layer's default UI font
    int pointSize = 9;
    BYTE charSet = DEFAULT_CHARSET;
    std::vector<DialogControl> controls;
};

// Creates the dialog and its controls, runs it modally over its owner and returns the value
// given to EndDialog; -1 when it cannot be made.
INT_PTR RunDialog(const DialogDescription& description, HWND owner, DLGPROC procedure, LPARAM param);

// Called by a control that has just taken the focus: a push button with the focus shows
// itself as the default, and the dialog's default button does again once the focus leaves
// the push buttons.
void NoteDialogFocus(HWND control);
// Moves the focus to a control of a dialog the way the keyboard does.
void SetDialogFocus(HWND dialog, HWND control);
// The dialog's default button id (DM_GETDEFID's id).
int DialogDefaultId(HWND dialog);
bool IsDialog(HWND window);

}  // namespace user
