// The edit mode that the renderer, the menus and the editing commands read.
#pragma once

constexpr int MODE_SELECT = 0;
constexpr int MODE_DRAW = 1;
constexpr int MODE_FILL = 2;

extern int EditMode;
