// The edit mode that the renderer, the menus and the editing commands read, the commands
// that change it, and the cursor that shows it.
#include "tools/edit_mode.h"

#include <windows.h>

#include "view/map_view.h"

int EditMode = MODE_DRAW;

namespace {

// The keys of the clipboard shortcuts: while one is held the cursor stays as it is, so the
// pointer shows the arrow over the view in every mode.
constexpr int CURSOR_HOLD_KEYS[] = {VK_CONTROL, 'C', 'X', 'V'};

// The view shows or hides the selection outlines by mode, so every change repaints it.
void SetEditMode(int mode)
{
    EditMode = mode;
    RepaintView();
}

}  // namespace

void UpdateCursor()
{
    for (int key : CURSOR_HOLD_KEYS) {
        if (GetKeyState(key) < 0) {
            return;
        }
    }
    switch (EditMode) {
    case MODE_DRAW:
        SetCursor(DrawCursor);
        break;
    case MODE_FILL:
        SetCursor(FillCursor);
        break;
    default:
        SetCursor(ArrowCursor);
        break;
    }
}

void ModeSelectCommand()
{
    SetEditMode(MODE_SELECT);
}

void ModeDrawCommand()
{
    SetEditMode(MODE_DRAW);
}

void ModeFillCommand()
{
    SetEditMode(MODE_FILL);
}

void NextModeCommand()
{
    EditMode = (EditMode + 1) % 3;
    UpdateCursor();
    RepaintView();
}
