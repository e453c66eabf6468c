// zanso-render's entry point. It is the one file of the renderer that knows the layer has
// backends: it puts the headless one under the layer, as the tests do, so that the program's
// own renderer runs without any display; everything else reaches the layer through
// <windows.h>.
#include "platform/backend/headless/headless.h"
#include "render/render_command.h"

int main(int argc, char** argv)
{
    headless::Install();
    return RenderCommand(argc, argv);
}
