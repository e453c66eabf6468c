// zanso-render: a map file to a PNG picture, for thumbnails and for use without a display.
#pragma once

// Runs "zanso-render IN.map OUT.png [--size N]" and returns the exit code: 0 when OUT.png
// holds the picture, 1 for a map or an output that failed, 2 for a wrong command line. Every
// failure writes one line to standard error and leaves no OUT.png behind that it made.
int RenderCommand(int argc, char** argv);
