#include "tools/edit_mode.h"

int EditMode = MODE_DRAW;
