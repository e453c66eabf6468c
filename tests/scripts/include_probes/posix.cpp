// A program file that goes round the layer to the operating system.
#include <unistd.h>
