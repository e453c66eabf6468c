// Handles of open files. A handle value carries a type tag, a slot and the slot's
// generation, so a handle of another part of the layer, a closed one or a made-up value is
// refused and can never reach the descriptor of a file opened later in the same slot.
#include <unistd.h>
#include <mutex>
#include <vector>

#include "errors_internal.h"
#include "file_table_internal.h"

namespace kernel {

namespace {

// Layout of a handle value: tag (4 bits) | generation (12 bits) | slot + 1 (16 bits). The
// tag differs from those of the window manager's tables.
constexpr uintptr_t FILE_TAG = 0x8;
constexpr unsigned SLOT_BITS = 16;
constexpr unsigned GENERATION_BITS = 12;
constexpr uint32_t MAX_SLOTS = (1u << SLOT_BITS) - 1;
constexpr uint32_t GENERATION_MASK = (1u << GENERATION_BITS) - 1;

struct Slot {
    OpenFile file;
    bool used = false;
    uint32_t generation = 1;
};

std::mutex TableLock;
std::vector<Slot> Slots;
std::vector<uint32_t> FreeSlots;

HANDLE Encode(uint32_t slot, uint32_t generation)
{
    uintptr_t value = (FILE_TAG << (SLOT_BITS + GENERATION_BITS)) |
                      (static_cast<uintptr_t>(generation) << SLOT_BITS) | (slot + 1);
    return reinterpret_cast<HANDLE>(value);
}

// The slot of a live handle, or null. Called with TableLock held.
Slot* Decode(HANDLE handle)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if ((value >> (SLOT_BITS + GENERATION_BITS)) != FILE_TAG) {
        return nullptr;
    }
    uint32_t index = static_cast<uint32_t>(value & MAX_SLOTS);
    uint32_t generation = static_cast<uint32_t>((value >> SLOT_BITS) & GENERATION_MASK);
    if (index == 0 || index > Slots.size()) {
        return nullptr;
    }
    Slot& slot = Slots[index - 1];
    if (!slot.used || slot.generation != generation) {
        return nullptr;
    }
    return &slot;
}

}  // namespace

HANDLE AddOpenFile(OpenFile file)
{
    std::lock_guard<std::mutex> guard(TableLock);
    uint32_t index;
    if (!FreeSlots.empty()) {
        index = FreeSlots.back();
        FreeSlots.pop_back();
    } else if (Slots.size() < MAX_SLOTS) {
        index = static_cast<uint32_t>(Slots.size());
        Slots.emplace_back();
    } else {
        close(file.descriptor);
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
    }
    Slots[index].file = file;
    Slots[index].used = true;
    return Encode(index, Slots[index].generation);
}

bool FindOpenFile(HANDLE handle, OpenFile* file)
{
    std::lock_guard<std::mutex> guard(TableLock);
    Slot* slot = Decode(handle);
    if (slot == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    *file = slot->file;
    return true;
}

bool RemoveOpenFile(HANDLE handle, OpenFile* file)
{
    std::lock_guard<std::mutex> guard(TableLock);
    Slot* slot = Decode(handle);
    if (slot == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    *file = slot->file;
    slot->file = OpenFile{};
    slot->used = false;
    // Generation 0 is never handed out, so a zeroed field can never match a live slot.
    slot->generation = slot->generation == GENERATION_MASK ? 1 : slot->generation + 1;
    FreeSlots.push_back(static_cast<uint32_t>(slot - Slots.data()));
    return true;
}

}  // namespace kernel
