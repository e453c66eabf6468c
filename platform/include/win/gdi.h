// See windows.h.
#pragma once
#include "base.h"
