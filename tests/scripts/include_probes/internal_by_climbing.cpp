// A program file that climbs out of its folder to reach one of the layer's internal headers.
#include "../platform/gdi/gdi_internal.h"
