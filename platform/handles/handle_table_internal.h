// The handle table of the whole layer: the window manager, GDI and the kernel keep their
// objects in tables of this one kind. A handle carries its object's tag, its slot and the
// slot's generation, so a handle of another kind, one whose object is gone, or a made-up value
// is refused on every use instead of reaching freed or unrelated memory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/handles/handle_tags_internal.h"

namespace handles {

static_assert(sizeof(uintptr_t) == 8, "handles keep tag, generation and slot in 64 bits");

// Bits of a handle: tag (56..63) | generation (24..55) | slot + 1 (0..23). Every handle is
// at least 2^56, so none looks like a resource id, a colour index or a null handle. The
// generation is wide enough that even the slot of a renderer's chip DC, reused thousands of
// times a paint, comes round to an old handle only after hours of painting without pause.
constexpr unsigned TAG_SHIFT = 56;
constexpr unsigned GENERATION_SHIFT = 24;
constexpr uint32_t MAX_SLOTS = (1u << GENERATION_SHIFT) - 1;
constexpr uintptr_t TAG_MASK = uintptr_t{0xFF} << TAG_SHIFT;
constexpr uintptr_t GENERATION_ONE = uintptr_t{1} << GENERATION_SHIFT;
constexpr uintptr_t GENERATION_MASK = uintptr_t{0xFFFFFFFF} << GENERATION_SHIFT;

inline Tag TagOf(uintptr_t handle)
{
    return static_cast<Tag>(handle >> TAG_SHIFT);
}

// Slots of T*, with the generation of each. The table does not own the objects (OwningTable
// below does). It can be constinit, and when it is destroyed it gives its memory back and is
// left empty, so that a call that comes after a static table's destruction finds no object
// instead of freed memory. Not thread-safe: a table used by several threads is locked by its
// owner.
template <class T>
class Table {
public:
    constexpr Table() = default;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    ~Table()
    {
        std::free(slots_);
        std::free(free_);
        slots_ = nullptr;
        free_ = nullptr;
        size_ = capacity_ = freeCount_ = freeCapacity_ = 0;
        // The compiler may drop stores to an object that is being destroyed; the empty state
        // is what a late call relies on, so it is made to reach memory.
        asm volatile("" : : "r"(this) : "memory");
    }

    // The object's handle, or 0 when the table is full or memory has run out.
    uintptr_t Add(Tag tag, T* object)
    {
        if (freeCount_ == 0) [[unlikely]] {
            return AddGrowing(tag, object);
        }
        return Place(free_[--freeCount_], tag, object);
    }

    // The object behind a live handle of that tag; null for anything else.
    T* Get(uintptr_t handle, Tag tag) const
    {
        if ((handle >> TAG_SHIFT) != static_cast<uintptr_t>(tag)) {
            return nullptr;
        }
        return Find(handle);
    }
    // The object behind a live handle of any tag kept in this table.
    T* Find(uintptr_t handle) const
    {
        // Slot bits of 0 wrap round to an index past the end.
        const uint32_t index = static_cast<uint32_t>(handle & MAX_SLOTS) - 1;
        if (index >= size_) {
            return nullptr;
        }
        // The slot keeps the whole handle it gave out: tag, generation and slot are checked
        // by one comparison. A free slot holds no object, so what matches it is refused too.
        const Slot& s = slots_[index];
        return s.handle == handle ? s.object : nullptr;
    }

    // Retires a handle that Find has just accepted, so that it is refused from now on; false
    // when there is no memory to remember its slot for reuse, and then the handle stays live.
    bool Retire(uintptr_t handle)
    {
        if (freeCount_ == freeCapacity_ && !Grow(free_, freeCapacity_)) [[unlikely]] {
            return false;
        }
        const uint32_t index = static_cast<uint32_t>(handle & MAX_SLOTS) - 1;
        Slot& s = slots_[index];
        // The slot keeps the handle it will give out next: the same with the next generation,
        // which matches no live object. Generation 0 is never handed out, so a handle forged
        // from zero bits never matches; after the last generation comes 1.
        if (static_cast<uint32_t>(handle >> GENERATION_SHIFT) == 0xFFFFFFFFu) [[unlikely]] {
            s.handle = (handle & ~GENERATION_MASK) | GENERATION_ONE;
        } else {
            s.handle = handle + GENERATION_ONE;
        }
        s.object = nullptr;
        free_[freeCount_++] = index;
        return true;
    }
    // Whether Retire can take a handle without growing its list of free slots.
    bool RetiresWithoutGrowing() const { return freeCount_ < freeCapacity_; }
    // Find and Retire in one: the object, or null when the handle was not live (or could not
    // be retired).
    T* Take(uintptr_t handle)
    {
        T* object = Find(handle);
        return object != nullptr && Retire(handle) ? object : nullptr;
    }

    // Calls f(handle, object) for every live object, in slot order. f may add and remove.
    template <class F>
    void ForEach(F f) const
    {
        for (uint32_t i = 0; i < size_; i++) {
            if (slots_[i].object != nullptr) {
                f(slots_[i].handle, slots_[i].object);
            }
        }
    }

private:
    struct Slot {
        uintptr_t handle;  // the live handle, or while free the next one (of the old tag)
        T* object;
    };

    static uintptr_t Encode(Tag tag, uint32_t generation, uint32_t index)
    {
        return (static_cast<uintptr_t>(tag) << TAG_SHIFT) |
               (static_cast<uintptr_t>(generation) << GENERATION_SHIFT) | (index + 1);
    }
    uintptr_t Place(uint32_t index, Tag tag, T* object)
    {
        // A free slot keeps its next handle, with the tag of the object it last held.
        Slot& s = slots_[index];
        s.handle = (s.handle & ~TAG_MASK) | (static_cast<uintptr_t>(tag) << TAG_SHIFT);
        s.object = object;
        return s.handle;
    }
    [[gnu::noinline]] uintptr_t AddGrowing(Tag tag, T* object)
    {
        if (size_ >= MAX_SLOTS || (size_ == capacity_ && !Grow(slots_, capacity_))) {
            return 0;
        }
        const uint32_t index = size_++;
        slots_[index] = Slot{Encode(Tag{0}, 1, index), nullptr};
        return Place(index, tag, object);
    }
    template <class U>
    static bool Grow(U*& items, uint32_t& capacity)
    {
        const uint32_t next = capacity == 0 ? 256 : capacity * 2;
        auto* grown = static_cast<U*>(std::realloc(items, sizeof(U) * next));
        if (grown == nullptr) {
            return false;
        }
        items = grown;
        capacity = next;
        return true;
    }

    Slot* slots_ = nullptr;
    uint32_t size_ = 0, capacity_ = 0;
    uint32_t* free_ = nullptr;
    uint32_t freeCount_ = 0, freeCapacity_ = 0;
};

// Holds an object that is never destroyed: a table at namespace scope that calls at exit may
// still reach after the static destructors have begun, and whose objects are to stay
// reachable to the end, is kept in one. It can be constinit.
template <class T>
union Lasting {
    constexpr Lasting() : value() {}
    ~Lasting() {}
    T value;
};

// A table of one tag that owns its objects: what the window manager and the kernel keep.
// Objects still in it when it is destroyed (at exit) are deleted and their handles refused.
template <class T, Tag TAG>
class OwningTable {
public:
    OwningTable() = default;
    OwningTable(const OwningTable&) = delete;
    OwningTable& operator=(const OwningTable&) = delete;
    ~OwningTable()
    {
        table_.ForEach([&](uintptr_t handle, T* object) {
            table_.Retire(handle);
            delete object;
        });
    }

    // Stores an object and returns its handle value, or 0 (and the object is gone) when the
    // table is full.
    uintptr_t Add(std::unique_ptr<T> object)
    {
        const uintptr_t handle = table_.Add(TAG, object.get());
        if (handle != 0) {
            object.release();
        }
        return handle;
    }

    // The object behind a handle, or null for a stale, foreign or malformed one.
    T* Get(uintptr_t handle) const { return table_.Get(handle, TAG); }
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
        if (Get(handle) == nullptr) {
            return nullptr;
        }
        return std::unique_ptr<T>(table_.Take(handle));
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
        table_.ForEach(f);
    }

    // Handles of every live object, in slot order; safe to walk while objects are removed.
    std::vector<uintptr_t> Handles() const
    {
        std::vector<uintptr_t> handles;
        ForEach([&](uintptr_t h, T*) { handles.push_back(h); });
        return handles;
    }

private:
    Table<T> table_;
};

}  // namespace handles
