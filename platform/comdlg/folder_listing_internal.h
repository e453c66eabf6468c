// A folder read for the file dialogs a slice at a time, so that a dialog on a folder of many
// thousands of names can show before the folder has been read to its end, and the sorted
// lists its names are merged into. Layer-internal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace comdlg {

// A name with its letters folded once, so that sorting compares bytes alone.
struct ListedName {
    std::string key;
    std::string name;
};

ListedName MakeListedName(std::string name);
// The order of the lists: by folded name, and names that fold alike by their bytes.
bool ListedBefore(const ListedName& a, const ListedName& b);
void SortNames(std::vector<ListedName>* names);
// Merges the sorted names of *more into the sorted *into, leaving *more empty.
void MergeNames(std::vector<ListedName>* into, std::vector<ListedName>* more);

// Letters compared without case. "*.*" matches every name, with a dot or without, as
// users expect of it.
bool MatchesFilter(const std::vector<std::string>& patterns, std::string_view name);

class FolderListing {
public:
    // Opens the folder; a folder that cannot be read lists nothing and is done at once.
    FolderListing(const std::string& folder, std::vector<std::string> patterns);
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // Reads about `bytes` of the folder's entries (at least one entry's worth) and adds the
    // folders among them, and the files that match the patterns, to the unsorted lists
    // below. Names that start with a dot are left out, as the desktop hides them.
    void ReadSlice(size_t bytes);
    // True once the folder has been read to its end, or could not be read further.
    bool Done() const { return fd_ < 0; }

    std::vector<ListedName> folders;
    std::vector<ListedName> files;

private:
    void Close();
    int fd_ = -1;
    std::vector<std::string> patterns_;
    std::vector<unsigned long long> buffer_;  // 8-byte aligned, as the entries are
};

}  // namespace comdlg
