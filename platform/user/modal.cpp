// The nested message loop shared by the layer's modal parts. Work that arrives while it runs
// (paints, timers, messages from other processes) is served as in the program's own loop.
#include "modal_internal.h"

namespace user {

bool RunModalLoop(const ModalLoop& loop)
{
    for (;;) {
        if (loop.ended && loop.ended()) {
            return true;
        }
        MSG m;
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(m.wParam));
                return false;
            }
            if (!loop.filter || !loop.filter(m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            continue;
        }
        // PeekMessageA presents the changed frames when it finds nothing.
        if (loop.idle) {
            loop.idle();
        }
        if (loop.ended && loop.ended()) {
            return true;
        }
        WaitMessage();
    }
}

}  // namespace user
