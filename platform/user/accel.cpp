// Accelerator tables and TranslateAcceleratorA.
#include <windows.h>

#include <vector>

#include "handle_table_internal.h"
#include "menu_internal.h"
#include "platform/rc/rc_tables_internal.h"

namespace user {

namespace {

struct AcceleratorTable {
    std::vector<ACCEL> entries;
};

HandleTable<AcceleratorTable, HandleTag::Accelerators>& Tables()
{
    static HandleTable<AcceleratorTable, HandleTag::Accelerators> table;
    return table;
}

HACCEL Add(std::vector<ACCEL> entries)
{
    auto t = std::make_unique<AcceleratorTable>();
    t->entries = std::move(entries);
    return reinterpret_cast<HACCEL>(Tables().Add(std::move(t)));
}

bool Matches(const ACCEL& a, const MSG& m)
{
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool alt = GetKeyState(VK_MENU) < 0;
    if (a.fVirt & FVIRTKEY) {
        if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) {
            return false;
        }
        return m.wParam == a.key && ctrl == ((a.fVirt & FCONTROL) != 0) &&
               shift == ((a.fVirt & FSHIFT) != 0) && alt == ((a.fVirt & FALT) != 0);
    }
    // Character entries match the characters that TranslateMessage made.
    if (m.message != WM_CHAR && m.message != WM_SYSCHAR) {
        return false;
    }
    return m.wParam == a.key && alt == ((a.fVirt & FALT) != 0);
}

}  // namespace

}  // namespace user

using namespace user;

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE, LPCSTR name)
{
    if (!IS_INTRESOURCE(name)) {
        return nullptr;
    }
    const rc::AcceleratorTable* resource =
        rc::FindAccelerators(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name)));
    if (resource == nullptr) {
        return nullptr;
    }
    std::vector<ACCEL> entries;
    for (size_t i = 0; i < resource->count; i++) {
        const rc::Accelerator& a = resource->entries[i];
        entries.push_back(ACCEL{a.fVirt, a.key, a.cmd});
    }
    return Add(std::move(entries));
}

HACCEL WINAPI CreateAcceleratorTableA(LPACCEL entries, int count)
{
    if (entries == nullptr || count <= 0) {
        return nullptr;
    }
    return Add(std::vector<ACCEL>(entries, entries + count));
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL table)
{
    return Tables().Remove(table) != nullptr ? TRUE : FALSE;
}

int WINAPI TranslateAcceleratorA(HWND window, HACCEL table, LPMSG message)
{
    AcceleratorTable* t = Tables().Get(table);
    if (t == nullptr || message == nullptr || !IsWindow(window)) {
        return 0;
    }
    for (const ACCEL& a : t->entries) {
        if (!Matches(a, *message)) {
            continue;
        }
        // A command whose menu-bar item is grayed or disabled is not delivered; the key is
        // still taken, as it was meant for that command.
        MenuLocation at;
        HMENU bar = GetMenu(window);
        if (bar != nullptr && FindItem(bar, a.cmd, false, &at) &&
            (at.Item().state & (MF_GRAYED | MF_DISABLED))) {
            return 1;
        }
        if (!IsWindowEnabled(window)) {
            return 1;
        }
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
