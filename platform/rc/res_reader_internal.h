// Reading a compiled resource file (.res, the 32-bit format that resource compilers write)
// into the tables that the layer's resource loaders look resources up in. Layer-internal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/rc/rc_tables_internal.h"

namespace rc {

// What one resource file held, owned here; `tables` points into the rest. Resources of the
// kinds the loaders know are kept (menus, accelerator tables, dialogs, bitmaps, icon and
// cursor groups); the others (version, manifest, strings, ...) and resources named by a
// string rather than a number are passed over. A picture is kept as the file it was compiled
// from: a bitmap gets its file header back, and an icon or cursor group is put together
// again with its images as one ICO or CUR file.
struct ResourceSet {
    Tables tables{};

    std::deque<std::string> strings;
    std::deque<std::vector<MenuItem>> menuItems;
    std::deque<std::vector<DialogItem>> dialogItems;
    std::deque<std::vector<Accelerator>> acceleratorEntries;
    std::deque<std::vector<unsigned char>> blobBytes;
    std::vector<Menu> menus;
    std::vector<AcceleratorTable> accelerators;
    std::vector<Dialog> dialogs;
    std::vector<Blob> blobs;

    ResourceSet() = default;
    ResourceSet(const ResourceSet&) = delete;
    ResourceSet& operator=(const ResourceSet&) = delete;
};

// Reads the file's bytes into *out. False when the file is not a resource file or one of its
// headers runs past its end; a resource whose own data is malformed is left out and the rest
// is kept. Strings come out UTF-8, as the A calls give them.
bool ReadResourceFile(const unsigned char* data, size_t size, ResourceSet* out);

// The compiled resource file linked into the program: empty where none is (a weak default
// that the generated file of the program replaces).
struct ResourceBytes {
    const unsigned char* data;
    size_t size;
};
ResourceBytes ProgramResourceBytes();

}  // namespace rc
