// The layer's own declarations of the Win32 subset the program uses.
// The ANSI code page of this layer is UTF-8: every char string is UTF-8.
#pragma once

#include "win/base.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"
