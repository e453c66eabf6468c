// Making and removing scratch folders.
#include "tests/support/scratch.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace support {

ScratchFolder::ScratchFolder(const std::string& prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy; on
    // failure path_ stays empty, and the destructor then removes nothing.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr) {
        path_ = name.data();
    }
}

ScratchFolder::~ScratchFolder()
{
    if (path_.empty()) {
        return;
    }
    // Tests take permissions away from their files and folders; give them back so that
    // everything can be removed.
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        // A folder gets its permissions back before the increment descends into it. Links are
        // passed over because fs::permissions would follow them and change a target outside the
        // scratch folder.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(path_, ignored);
}

const ScratchFolder& ProcessScratch()
{
    // Made once, on the first call; as a static it is destroyed at normal exit, but not after
    // _exit or a fatal signal.
    static ScratchFolder folder("zanso-test");
    return folder;
}

bool PutFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Closing flushes the buffer, so a late write error still shows in fail().
    out.close();
    return !out.fail();
}

std::string GetFile(const std::string& path)
{
    // A failed open reads as an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace support
