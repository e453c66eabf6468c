// The least a program can do to put a window of the editor's size on the screen through SDL2's
// window surface (the X shared-memory image, as the editor's display backend uses): open it,
// paint it once in one colour and wait to be closed. The start-up benchmark measures the
// editor against it. Given a fourth argument it also answers every mouse press, as the least a
// program can do that repaints its window at a press: "present" hands the whole window surface
// to the X server again, "fill" first paints it over in a new colour, one pass over its pixels.
// A window whose size changes takes its new surface and presents it, painted over first in
// "fill": the least a program can do that redraws its window when it is resized.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4) {
        return 2;
    }
    int width = std::atoi(argv[1]);
    int height = std::atoi(argv[2]);
    Uint32 rgb = static_cast<Uint32>(std::strtoul(argv[3], nullptr, 16));
    const char* mode = argc > 4 ? argv[4] : "";
    const bool present = std::strcmp(mode, "present") == 0, fill = std::strcmp(mode, "fill") == 0;
    if (argc > 4 && !present && !fill) {
        return 2;
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return 1;
    }
    const std::string title = argc > 4 ? std::string("Bare window (") + mode + ")" : "Bare window";
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          width, height, SDL_WINDOW_SHOWN);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        return 1;
    }
    SDL_FillRect(surface, nullptr,
                 SDL_MapRGB(surface->format, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255));
    SDL_UpdateWindowSurface(window);
    SDL_Event event;
    Uint8 shade = 0;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            break;
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            SDL_UpdateWindowSurface(window);
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
            (present || fill)) {
            surface = SDL_GetWindowSurface(window);
            if (surface == nullptr) {
                break;
            }
            if (fill) {
                shade += 16;
                SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, shade, 255 - shade, 128));
            }
            SDL_UpdateWindowSurface(window);
        }
        if (event.type == SDL_MOUSEBUTTONDOWN && (present || fill)) {
            if (fill) {
                shade += 16;
                SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, shade, 255 - shade, 128));
            }
            SDL_UpdateWindowSurface(window);
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
