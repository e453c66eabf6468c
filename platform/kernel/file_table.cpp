// Handles of open files, kept in the layer's handle table under the file tag, so a handle of
// another part of the layer, a closed one or a made-up value is refused and can never reach
// the descriptor of a file opened later in the same slot.
#include <unistd.h>
#include <memory>
#include <mutex>
#include <utility>

#include "errors_internal.h"
#include "file_table_internal.h"
#include "platform/handles/handle_table_internal.h"

namespace kernel {

namespace {

// Files may be opened and closed from any thread, unlike windows and GDI objects.
std::mutex TableLock;
handles::OwningTable<OpenFile, handles::Tag::File> Files;

}  // namespace

HANDLE AddOpenFile(OpenFile file)
{
    std::lock_guard<std::mutex> guard(TableLock);
    const uintptr_t handle = Files.Add(std::make_unique<OpenFile>(std::move(file)));
    if (handle == 0) {
        close(file.descriptor);
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<HANDLE>(handle);
}

bool FindOpenFile(HANDLE handle, OpenFile* file)
{
    std::lock_guard<std::mutex> guard(TableLock);
    const OpenFile* entry = Files.Get(handle);
    if (entry == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    *file = *entry;
    return true;
}

bool RemoveOpenFile(HANDLE handle, OpenFile* file)
{
    std::lock_guard<std::mutex> guard(TableLock);
    std::unique_ptr<OpenFile> entry = Files.Remove(handle);
    if (entry == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    *file = *entry;
    return true;
}

}  // namespace kernel
