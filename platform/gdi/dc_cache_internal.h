// Finding the DC behind a handle: a renderer uses a few DCs for thousands of calls, so the
// DCs found last are kept by the low bits of their handles.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/gdi/dc_internal.h"
#include "platform/gdi/object_table_internal.h"

namespace gdi {

// An entry goes when its handle is retired.
struct DcCacheEntry {
    HDC handle = nullptr;  // a null handle finds no DC, as it should
    Dc* dc = nullptr;
};
constexpr size_t DC_CACHE_SIZE = 16;
inline DcCacheEntry dcCache[DC_CACHE_SIZE];

inline DcCacheEntry& DcCacheSlot(HDC handle)
{
    return dcCache[reinterpret_cast<uintptr_t>(handle) % DC_CACHE_SIZE];
}

// A DC not among those kept: found in the handle table and kept (dc.cpp).
Dc* FindDc(HDC handle);

inline Dc* GetDc(HDC handle)
{
    DcCacheEntry& e = DcCacheSlot(handle);
    if (e.handle == handle) [[likely]] {
#ifdef ZANSO_GDI_CHECKS
        if (e.dc != nullptr) {
            e.dc->CheckSettings();
        }
#endif
        return e.dc;
    }
    return FindDc(handle);
}
inline void ForgetDcHandle(HDC handle)
{
    DcCacheEntry& e = DcCacheSlot(handle);
    if (e.handle == handle) {
        e = DcCacheEntry{};
    }
}

}  // namespace gdi
