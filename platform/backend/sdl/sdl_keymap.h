// Translation of SDL's keys into Win32 virtual-key codes.
#pragma once

namespace backend {

// The virtual-key code of a key, from its layout-dependent symbol and its physical position;
// 0 for a key the program has no code for.
int VirtualKeyFromSdl(int keycode, int scancode);

// Whether the SDL scancode is one of the Shift, Ctrl or Alt keys.
bool IsModifierScancode(int scancode);

}  // namespace backend
