// The command table over the program's command ids.
#pragma once

#include <windows.h>

// Carries out the command with the given id; ids outside the table do nothing.
void RunCommand(WORD id);
