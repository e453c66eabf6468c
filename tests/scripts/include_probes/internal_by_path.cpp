// A program file that names one of the layer's internal headers by its path in the tree.
#include <windows.h>

#include "platform/gdi/gdi_internal.h"
