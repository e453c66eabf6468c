// Lookups in the program's resources, used by the layer's resource loaders: the compiled
// resource file linked into the program, read once on first use.
#include "platform/rc/res_reader_internal.h"

namespace rc {

// The generated file that embeds a program's compiled resources replaces this definition. A
// test of the layer that links none gets no resources, and every load fails cleanly.
__attribute__((weak)) ResourceBytes ProgramResourceBytes()
{
    return ResourceBytes{nullptr, 0};
}

const Tables& ProgramTables()
{
    // Never destroyed, so that a lookup made while the process ends still finds its tables.
    static const ResourceSet* const resources = [] {
        auto* set = new ResourceSet;
        ResourceBytes bytes = ProgramResourceBytes();
        if (bytes.data != nullptr && !ReadResourceFile(bytes.data, bytes.size, set)) {
            set->tables = Tables{};
        }
        return set;
    }();
    return resources->tables;
}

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
