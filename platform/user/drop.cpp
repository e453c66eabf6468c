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
    if (OpenDrops >= MAX_OPEN_DROPS) {
        return 0;
    }
    // A name with a zero byte in it could only be handed out cut short at that byte, which
    // would name another file, and an empty name names none: neither is part of the drop.
    auto drop = std::make_unique<Drop>();
    for (const std::string& path : paths) {
        if (!path.empty() && path.find('\0') == std::string::npos) {
            drop->paths.push_back(path);
        }
    }
    if (drop->paths.empty()) {
        return 0;
    }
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
