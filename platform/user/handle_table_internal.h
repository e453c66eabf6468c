// Typed handle tables of the window manager. A handle encodes a type tag, a slot and the
// slot's generation, so a handle of another kind, or one whose object is gone, is refused on
// every use instead of reaching freed or unrelated memory. Layer-internal.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace user {

// The kinds of objects the window manager hands out. Values stay distinct from the small
// integers that Win32 reserves (system colours as brushes, resource ids).
enum class HandleTag : uint32_t {
    Window = 0x1,
    Menu = 0x2,
    Accelerators = 0x3,
    Cursor = 0x4,  // cursors and icons share one table, as HCURSOR and HICON are one type
    // The common controls' image lists.
    ImageList = 0x5,
};

// Bits of an encoded handle: tag (4) | generation (12) | slot + 1 (16). Every valid handle is
// at least 0x10000 and so never looks like a resource id or a colour index.
template <class T, HandleTag Tag>
class HandleTable {
public:
    static constexpr uint32_t SLOT_BITS = 16;
    static constexpr uint32_t GENERATION_BITS = 12;
    static constexpr uint32_t MAX_SLOTS = (1u << SLOT_BITS) - 1;

    // Stores an object and returns its handle value, or 0 when the table is full.
    uintptr_t Add(std::unique_ptr<T> object)
    {
        uint32_t slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() >= MAX_SLOTS) {
                return 0;
            }
            slot = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        slots_[slot].object = std::move(object);
        return Encode(slot, slots_[slot].generation);
    }

    // The object behind a handle, or null for a stale, foreign or malformed one.
    T* Get(uintptr_t handle) const
    {
        uint32_t slot;
        if (!Decode(handle, &slot)) {
            return nullptr;
        }
        return slots_[slot].object.get();
    }

    template <class H>
    T* Get(H handle) const
    {
        return Get(reinterpret_cast<uintptr_t>(handle));
    }

    // Takes the object out of the table; its handle is refused from now on. The caller
    // decides when the object itself dies, so a window being destroyed from inside its own
    // procedure can stay alive until that procedure has returned.
    std::unique_ptr<T> Remove(uintptr_t handle)
    {
        uint32_t slot;
        if (!Decode(handle, &slot)) {
            return nullptr;
        }
        Slot& s = slots_[slot];
        std::unique_ptr<T> object = std::move(s.object);
        s.generation = s.generation + 1 == (1u << GENERATION_BITS) ? 1 : s.generation + 1;
        free_.push_back(slot);
        return object;
    }

    template <class H>
    std::unique_ptr<T> Remove(H handle)
    {
        return Remove(reinterpret_cast<uintptr_t>(handle));
    }

    // Calls f(handle, object) for every live object, in slot order.
    template <class F>
    void ForEach(F f) const
    {
        for (uint32_t slot = 0; slot < slots_.size(); slot++) {
            if (slots_[slot].object) {
                f(Encode(slot, slots_[slot].generation), slots_[slot].object.get());
            }
        }
    }

    // Handles of every live object, in slot order; safe to walk while objects are removed.
    std::vector<uintptr_t> Handles() const
    {
        std::vector<uintptr_t> handles;
        ForEach([&](uintptr_t h, T*) { handles.push_back(h); });
        return handles;
    }

private:
    struct Slot {
        std::unique_ptr<T> object;
        uint32_t generation = 1;
    };

    static uintptr_t Encode(uint32_t slot, uint32_t generation)
    {
        return (static_cast<uintptr_t>(Tag) << (SLOT_BITS + GENERATION_BITS)) |
               (static_cast<uintptr_t>(generation) << SLOT_BITS) | (slot + 1);
    }

    bool Decode(uintptr_t handle, uint32_t* slot) const
    {
        if ((handle >> (SLOT_BITS + GENERATION_BITS)) != static_cast<uintptr_t>(Tag)) {
            return false;
        }
        uint32_t index = static_cast<uint32_t>(handle & MAX_SLOTS);
        uint32_t generation = static_cast<uint32_t>((handle >> SLOT_BITS) & ((1u << GENERATION_BITS) - 1));
        if (index == 0 || index > slots_.size()) {
            return false;
        }
        const Slot& s = slots_[index - 1];
        if (!s.object || s.generation != generation) {
            return false;
        }
        *slot = index - 1;
        return true;
    }

    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

}  // namespace user
