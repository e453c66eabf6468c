// A program file that keeps to its side of the layer: the public headers, the standard
// library and the program's own headers.
#include <windows.h>

#include <stdio.h>
#include <cstring>
#include <vector>

#include "document/map_grid.h"
#include "resources/resource.h"
