// Accelerator tables and TranslateAcceleratorA.
#include <windows.h>

#include <vector>

#include "menu_internal.h"
#include "platform/handles/handle_table_internal.h"
#include "platform/rc/rc_tables_internal.h"

namespace user {

namespace {

struct AcceleratorTable {
    std::vector<ACCEL> entries;
};

handles::OwningTable<AcceleratorTable, handles::Tag::Accelerators>& Tables()
{
    static handles::OwningTable<AcceleratorTable, handles::Tag::Accelerators> table;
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
    if (a.fVirt & FVIRTKEY) {
        bool ctrl = GetKeyState(VK_CONTROL) < 0;
        bool shift = GetKeyState(VK_SHIFT) < 0;
        bool alt = GetKeyState(VK_MENU) < 0;
        if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) {
            return false;
        }
        return m.wParam == a.key && ctrl == ((a.fVirt & FCONTROL) != 0) &&
               shift == ((a.fVirt & FSHIFT) != 0) && alt == ((a.fVirt & FALT) != 0);
    }
    // Character entries match typed characters. Whether Alt was held is the character's own
    // context bit, as the key state may have moved on by the time the character is read.
    if (m.message != WM_CHAR && m.message != WM_SYSCHAR) {
        return false;
    }
    bool altChar = (m.lParam & (1L << 29)) != 0;
    return m.wParam == a.key && altChar == ((a.fVirt & FALT) != 0);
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
        // A disabled window takes the key but gets no command.
        if (!IsWindowEnabled(window)) {
            return 1;
        }
        HMENU bar = GetMenu(window);
        MenuLocation at;
        if (bar != nullptr && FindItem(bar, a.cmd, false, &at)) {
            // The owner is told as if the menu were opened, so that it can bring the item's
            // state up to date; not while the pointer is captured.
            if (GetCapture() == nullptr) {
                SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
                for (int i = 0; i < GetMenuItemCount(bar); i++) {
                    HMENU popup = GetSubMenu(bar, i);
                    if (popup != nullptr && FindItem(popup, a.cmd, false, &at)) {
                        SendMessageA(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
                                     MAKELPARAM(i, FALSE));
                        break;
                    }
                }
            }
            // The command of a grayed or disabled menu item is not delivered; the key is still
            // taken, as it was meant for that command.
            if (!IsWindow(window) ||
                (GetMenu(window) == bar && FindItem(bar, a.cmd, false, &at) && IsGrayed(at.Item()))) {
                return 1;
            }
        }
        // FNOINVERT asks that no bar title flash when the key fires; this layer never flashes
        // one, so the flag changes nothing.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
