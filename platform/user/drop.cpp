// The drops behind WM_DROPFILES, kept under handles until the program releases them.
#include "drop_internal.h"

#include <memory>

#include "platform/handles/handle_table_internal.h"

namespace user {

namespace {

struct Drop {
    std::vector<std::string> paths;
};

using DropTable = handles::OwningTable<Drop, handles::Tag::Drop>;

DropTable& Drops()
{
    static DropTable drops;
    return drops;
}

// A program is expected to release every drop; one that never does should not grow without
// bound, so beyond this many unreleased drops new ones are refused.
constexpr size_t MAX_OPEN_DROPS = 256;
size_t OpenDrops = 0;

}  // namespace

WPARAM MakeDrop(const std::vector<std::string>& paths)
{
    if (paths.empty() || OpenDrops >= MAX_OPEN_DROPS) {
        return 0;
    }
    auto drop = std::make_unique<Drop>();
    drop->paths = paths;
    uintptr_t handle = Drops().Add(std::move(drop));
    if (handle != 0) {
        OpenDrops++;
    }
    return static_cast<WPARAM>(handle);
}

const std::vector<std::string>* DropPaths(HDROP drop)
{
    Drop* d = Drops().Get(drop);
    return d != nullptr ? &d->paths : nullptr;
}

void ReleaseDrop(HDROP drop)
{
    if (Drops().Remove(drop) != nullptr) {
        OpenDrops--;
    }
}

}  // namespace user
