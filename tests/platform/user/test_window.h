// A small test window whose procedure records every message it gets, for the window
// manager's tests.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "headless.h"

namespace test {

struct Logged {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages of interest to the tests; the others are not logged, so a test reads only what
// it asserts on.
inline std::vector<Logged>& Log()
{
    static std::vector<Logged> log;
    return log;
}

// Per-message overrides: return true from the hook to answer the message with *result.
using Hook = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
inline Hook& CurrentHook()
{
    static Hook hook;
    return hook;
}

inline std::vector<UINT>& Watched()
{
    static std::vector<UINT> watched;
    return watched;
}

inline LRESULT CALLBACK RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    for (UINT x : Watched()) {
        if (x == m) {
            Log().push_back(Logged{w, m, wp, lp});
        }
    }
    LRESULT result = 0;
    if (CurrentHook() && CurrentHook()(w, m, wp, lp, &result)) {
        return result;
    }
    return DefWindowProcA(w, m, wp, lp);
}

inline void RegisterTestClass(const char* name, UINT style = 0)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = RecordingProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
}

// Handles every message that is ready, as a message loop would, without waiting.
inline void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

inline std::vector<UINT> Messages(HWND window = nullptr)
{
    std::vector<UINT> out;
    for (const Logged& l : Log()) {
        if (window == nullptr || l.window == window) {
            out.push_back(l.message);
        }
    }
    return out;
}

inline void Reset(std::vector<UINT> watched)
{
    Log().clear();
    Watched() = std::move(watched);
    CurrentHook() = nullptr;
}

}  // namespace test
