// Lookups in the program's resource tables, used by the layer's resource loaders.
#include "platform/rc/rc_tables_internal.h"

namespace rc {

// The generated resource file of a program replaces this definition. A test of the layer
// that links no resources gets empty tables, and every load fails cleanly.
__attribute__((weak)) const Tables& ProgramTables()
{
    static const Tables empty = {nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};
    return empty;
}

namespace {

template <typename T>
const T* FindById(const T* entries, size_t count, uint16_t id)
{
    for (size_t k = 0; k < count; k++) {
        if (entries[k].id == id) {
            return &entries[k];
        }
    }
    return nullptr;
}

}  // namespace

const Menu* FindMenu(uint16_t id)
{
    const Tables& t = ProgramTables();
    return FindById(t.menus, t.menuCount, id);
}

const AcceleratorTable* FindAccelerators(uint16_t id)
{
    const Tables& t = ProgramTables();
    return FindById(t.accelerators, t.acceleratorCount, id);
}

const Dialog* FindDialog(uint16_t id)
{
    const Tables& t = ProgramTables();
    return FindById(t.dialogs, t.dialogCount, id);
}

const Blob* FindBlob(BlobType type, uint16_t id)
{
    const Tables& t = ProgramTables();
    for (size_t k = 0; k < t.blobCount; k++) {
        if (t.blobs[k].type == type && t.blobs[k].id == id) {
            return &t.blobs[k];
        }
    }
    return nullptr;
}

}  // namespace rc
