/*
 * Turns an SDL key into a virtual-key code by trying its layout symbol first, through ranges and
 * then a table, and its physical position last. The same lookup serves live key events and the
 * key-ups queued when a window loses the focus. A separate test, on position alone, tells which
 * keys are tracked as held between the two.
 */
#include "sdl_keymap.h"

#include <windows.h>

#include <SDL.h>

namespace backend {

namespace {

struct KeyPair {
    SDL_Keycode sdl;
    int vk;
};

// Both sides of a modifier share one code, so the result no longer tells left from right.
constexpr KeyPair NAMED_KEYS[] = {
    {SDLK_BACKSPACE, VK_BACK},
    {SDLK_TAB, VK_TAB},
    {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_RETURN2, VK_RETURN},
    {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_SPACE, VK_SPACE},
    {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_END, VK_END},
    {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},
    {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},
    {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},
    {SDLK_LSHIFT, VK_SHIFT},
    {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},
    {SDLK_MODE, VK_MENU},
    {SDLK_APPLICATION, VK_APPS},
    {SDLK_MENU, VK_APPS},
    {SDLK_PAUSE, VK_PAUSE},
    {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_DIVIDE, VK_DIVIDE},
};

}  // namespace

int VirtualKeyFromSdl(int keycode, int scancode)
{
    // Letters and digits follow the layout where it has Latin letters, as Windows does, and
    // fall back to the key's position on layouts whose keys carry other scripts.
    if (keycode >= SDLK_a && keycode <= SDLK_z) {
        return 'A' + (keycode - SDLK_a);
    }
    if (keycode >= SDLK_0 && keycode <= SDLK_9) {
        return keycode;
    }
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12) {
        return VK_F1 + (keycode - SDLK_F1);
    }
    // SDL numbers keypad 1 to 9 in a row and puts 0 after 9, so 0 has its own test; keypad 3 gives
    // VK_NUMPAD0 + 3.
    if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9) {
        return VK_NUMPAD0 + 1 + (keycode - SDLK_KP_1);
    }
    if (keycode == SDLK_KP_0) {
        return VK_NUMPAD0;
    }
    for (const KeyPair& pair : NAMED_KEYS) {
        if (pair.sdl == keycode) {
            return pair.vk;
        }
    }
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return 'A' + (scancode - SDL_SCANCODE_A);
    }
    // On a French layout the unshifted 1 key carries '&', which matches nothing above and becomes
    // '1' here.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return '1' + (scancode - SDL_SCANCODE_1);
    }
    if (scancode == SDL_SCANCODE_0) {
        return '0';
    }
    // TranslateKey drops a key that gets 0.
    return 0;
}

// Going by position lets heldModifiers_ keep the left and right keys as separate entries.
bool IsModifierScancode(int scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        return true;
    default:
        return false;
    }
}

}  // namespace backend
