// The program's entry point is WinMain in the shell library; the layer's start-up code calls
// it. This file only gives the executable a translation unit of its own.
