// A program file that goes round the layer to the display library.
#include <SDL.h>
