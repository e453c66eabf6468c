// A look at a Wayland compositor before SDL's Wayland driver is given it.
#pragma once

namespace backend {

// True when the compositor at the display name (WAYLAND_DISPLAY's value) answers and offers a
// seat. This SDL's Wayland driver crashes at start-up on a compositor without one (such as a
// headless one), and a program without keyboard or pointer is of no use there anyway.
bool WaylandUsable(const char* displayName);

}  // namespace backend
