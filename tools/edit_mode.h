// The edit mode, the commands that change it and the cursor that shows it.
#pragma once

constexpr int MODE_SELECT = 0;
constexpr int MODE_DRAW = 1;
constexpr int MODE_FILL = 2;

extern int EditMode;

// Shows the cursor of the current mode over the view, unless Ctrl, C, X or V is held.
void UpdateCursor();

// The mode commands. The three direct ones leave the cursor to the next mouse message in the
// view; the cycle through the modes (Space) shows the new cursor at once.
void ModeSelectCommand();
void ModeDrawCommand();
void ModeFillCommand();
void NextModeCommand();
