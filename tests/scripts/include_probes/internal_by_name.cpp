// A program file that names one of the layer's internal headers as the layer itself does.
#include "window_internal.h"
