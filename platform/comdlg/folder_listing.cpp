// Reading a folder for the file dialogs in slices. The folder is read with the system's own
// entry reader rather than through FindFirstFileA or readdir: the first looks at every file's
// attributes, which a listing of many thousands of names does not need, and the second reads
// a fixed amount at a time, where the dialog wants a small first slice to show at once and
// larger ones after it. The folder's own entry types already tell folders from files.
#include "folder_listing_internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/kernel/paths_internal.h"

namespace comdlg {

namespace {

// The largest entry the system hands out (its header and a name of 255 bytes and its end);
// a read with less room than this fails instead of returning anything.
constexpr size_t LARGEST_ENTRY = 24 + 256;

bool IsFolderEntry(int folder, unsigned char type, const char* name)
{
    if (type == DT_DIR) {
        return true;
    }
    // Where the file system does not say, or for a link, which counts as what it names, the
    // file itself is asked.
    if (type != DT_UNKNOWN && type != DT_LNK) {
        return false;
    }
    struct stat status;
    return fstatat(folder, name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

ListedName MakeListedName(std::string name)
{
    ListedName l;
    l.key = name;
    for (char& c : l.key) {
        c = kernel::FoldAscii(c);
    }
    l.name = std::move(name);
    return l;
}

bool ListedBefore(const ListedName& a, const ListedName& b)
{
    int byKey = a.key.compare(b.key);
    return byKey != 0 ? byKey < 0 : a.name < b.name;
}

// Sorts by position rather than moving the names about, which for a folder of many
// thousands of names is most of the cost of sorting them.
void SortNames(std::vector<ListedName>* names)
{
    std::vector<uint32_t> order(names->size());
    for (uint32_t i = 0; i < order.size(); i++) {
        order[i] = i;
    }
    const std::vector<ListedName>& n = *names;
    std::sort(order.begin(), order.end(), [&n](uint32_t a, uint32_t b) { return ListedBefore(n[a], n[b]); });
    std::vector<ListedName> sorted;
    sorted.reserve(n.size());
    for (uint32_t i : order) {
        sorted.push_back(std::move((*names)[i]));
    }
    names->swap(sorted);
}

void MergeNames(std::vector<ListedName>* into, std::vector<ListedName>* more)
{
    if (more->empty()) {
        return;
    }
    std::vector<ListedName> merged;
    merged.reserve(into->size() + more->size());
    std::merge(std::make_move_iterator(into->begin()), std::make_move_iterator(into->end()),
               std::make_move_iterator(more->begin()), std::make_move_iterator(more->end()),
               std::back_inserter(merged), ListedBefore);
    into->swap(merged);
    more->clear();
}

bool MatchesFilter(const std::vector<std::string>& patterns, std::string_view name)
{
    if (patterns.empty()) {
        return true;
    }
    return std::any_of(patterns.begin(), patterns.end(), [name](const std::string& p) {
        return p == "*.*" || p == "*" || kernel::MatchesWildcard(p, name, true);
    });
}

FolderListing::FolderListing(const std::string& folder, std::vector<std::string> patterns)
    : patterns_(std::move(patterns))
{
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

FolderListing::~FolderListing()
{
    Close();
}

void FolderListing::Close()
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

void FolderListing::ReadSlice(size_t bytes)
{
    size_t room = std::max(bytes, LARGEST_ENTRY);
    if (buffer_.size() * sizeof(buffer_[0]) < room) {
        buffer_.resize((room + sizeof(buffer_[0]) - 1) / sizeof(buffer_[0]));
    }
    char* base = reinterpret_cast<char*>(buffer_.data());
    size_t read = 0;
    // The system may hand out less than there is room for; the slice goes on until it is
    // full or the folder ends.
    while (fd_ >= 0 && room - read >= LARGEST_ENTRY) {
        ssize_t got = getdents64(fd_, base, room - read);
        if (got <= 0) {
            Close();
            break;
        }
        read += static_cast<size_t>(got);
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(base + at);
            if (entry->d_reclen == 0) {
                break;
            }
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' || name[0] == '\0') {
                continue;
            }
            if (IsFolderEntry(fd_, entry->d_type, name)) {
                folders.push_back(MakeListedName(name));
            } else if (MatchesFilter(patterns_, name)) {
                files.push_back(MakeListedName(name));
            }
        }
    }
}

}  // namespace comdlg
