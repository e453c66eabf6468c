// Makes a folder of files, folders and links with arbitrary names, as the system hands such
// names out of a folder (any bytes but the slash and the zero byte, up to 255 of them), and
// reads it as the file dialogs do: in slices of a size the input picks, each slice sorted and
// merged into what was read before. Every folder must be listed once among the folders, every
// file the filter takes once among the files, nothing whose name starts with a dot, and both
// lists must stay in order; the sanitizers catch the rest.
//
// An input is a byte that picks the filter, a byte for the size of the first slice and then
// entries: a byte for the kind (file, folder, link to a file, link to a folder, link to
// nothing), a byte for the name's length and the name's bytes, cut at the input's end. A
// slash in a name becomes a backslash and a zero byte becomes 0x01.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/comdlg/folder_listing_internal.h"
#include "platform/kernel/paths_internal.h"
#include "tests/fuzz/largest_input.h"

namespace {

enum Kind { FILE_ENTRY, FOLDER_ENTRY, LINK_TO_FILE, LINK_TO_FOLDER, DANGLING_LINK, KIND_COUNT };

const std::vector<std::string> FILTERS[] = {{}, {"*.map"}, {"*.*"}, {"*.map", "*.txt"}};

// The scratch folder: the folder that is listed, and a file and a folder beside it for links.
std::string Scratch;
std::string Listed;

void Check(bool condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "fuzz_folder_listing: %s (scratch folder %s)\n", what, Scratch.c_str());
        abort();
    }
}

struct Entry {
    Kind kind;
    std::string name;
};

std::vector<Entry> Entries(const uint8_t* data, size_t size)
{
    std::vector<Entry> entries;
    std::set<std::string> seen;
    size_t at = 2;
    while (at + 2 <= size) {
        Kind kind = static_cast<Kind>(data[at] % KIND_COUNT);
        size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        std::string name(reinterpret_cast<const char*>(data + at + 2), length);
        at += 2 + length;
        for (char& c : name) {
            c = c == '/' ? '\\' : c == '\0' ? '\x01' : c;
        }
        if (name.empty() || name == "." || name == ".." || !seen.insert(name).second) {
            continue;
        }
        entries.push_back({kind, name});
    }
    return entries;
}

bool Make(const Entry& e)
{
    std::string path = Listed + "/" + e.name;
    switch (e.kind) {
    case FILE_ENTRY: {
        int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        return fd >= 0 && close(fd) == 0;
    }
    case FOLDER_ENTRY:
        return mkdir(path.c_str(), 0700) == 0;
    case LINK_TO_FILE:
        return symlink("../file", path.c_str()) == 0;
    case LINK_TO_FOLDER:
        return symlink("../folder", path.c_str()) == 0;
    default:
        return symlink("../nothing", path.c_str()) == 0;
    }
}

void Remove(const Entry& e)
{
    std::string path = Listed + "/" + e.name;
    if (e.kind == FOLDER_ENTRY) {
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

void RemoveScratch()
{
    for (const char* name : {"/list", "/folder"}) {
        rmdir((Scratch + name).c_str());
    }
    unlink((Scratch + "/file").c_str());
    rmdir(Scratch.c_str());
}

bool EndsWithFolded(const std::string& name, const std::string& tail)
{
    if (name.size() < tail.size()) {
        return false;
    }
    for (size_t i = 0; i < tail.size(); i++) {
        if (kernel::FoldAscii(name[name.size() - tail.size() + i]) != kernel::FoldAscii(tail[i])) {
            return false;
        }
    }
    return true;
}

bool Ascii(const std::string& name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether the filter must take the file (1), must leave it out (0) or may do either (-1): a
// name outside ASCII may hold bytes of a double-byte character, which a pattern compares as
// a whole.
int Takes(const std::vector<std::string>& patterns, const std::string& name)
{
    if (patterns.empty() || patterns[0] == "*.*") {
        return 1;
    }
    bool ends = std::any_of(patterns.begin(), patterns.end(),
                            [&](const std::string& p) { return EndsWithFolded(name, p.substr(1)); });
    if (!Ascii(name)) {
        return -1;
    }
    return ends ? 1 : 0;
}

std::vector<std::string> Names(const std::vector<comdlg::ListedName>& listed)
{
    std::vector<std::string> names;
    for (const comdlg::ListedName& l : listed) {
        std::string key = l.name;
        for (char& c : key) {
            c = kernel::FoldAscii(c);
        }
        Check(l.key == key, "a name's folded key differs from its name folded");
        names.push_back(l.name);
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::ReportLargestInputAtExit("fuzz_folder_listing");
    // A folder in memory where there is one, since every input makes and removes its entries.
    struct stat status;
    std::string base = stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) ? "/dev/shm" : "/tmp";
    std::string name = base + "/zanso-fuzz-list-XXXXXX";
    Check(mkdtemp(name.data()) != nullptr, "no scratch folder");
    Scratch = name;
    atexit(RemoveScratch);
    Listed = Scratch + "/list";
    Check(mkdir(Listed.c_str(), 0700) == 0 && mkdir((Scratch + "/folder").c_str(), 0700) == 0, "no folders");
    int fd = open((Scratch + "/file").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    Check(fd >= 0 && close(fd) == 0, "no file");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::NoteInput(size);
    if (size < 2) {
        return 0;
    }
    const std::vector<std::string>& patterns = FILTERS[data[0] % std::size(FILTERS)];
    size_t firstSlice = (static_cast<size_t>(data[1]) + 1) * 64;
    std::vector<Entry> entries = Entries(data, size);

    std::vector<std::string> folders, files, maybe;
    for (const Entry& e : entries) {
        Check(Make(e), "an entry could not be made");
        if (e.name[0] == '.') {
            continue;
        }
        if (e.kind == FOLDER_ENTRY || e.kind == LINK_TO_FOLDER) {
            folders.push_back(e.name);
        } else if (int takes = Takes(patterns, e.name); takes == 1) {
            files.push_back(e.name);
        } else if (takes == -1) {
            maybe.push_back(e.name);
        }
    }

    std::vector<comdlg::ListedName> listedFolders, listedFiles;
    {
        comdlg::FolderListing listing(Listed, patterns);
        size_t slice = firstSlice;
        for (size_t round = 0; !listing.Done(); round++) {
            Check(round <= entries.size() + 2, "the listing does not end");
            listing.ReadSlice(slice);
            slice = 4 * firstSlice;
            comdlg::SortNames(&listing.folders);
            comdlg::SortNames(&listing.files);
            comdlg::MergeNames(&listedFolders, &listing.folders);
            comdlg::MergeNames(&listedFiles, &listing.files);
            Check(listing.folders.empty() && listing.files.empty(), "a merge left names behind");
        }
    }
    for (const Entry& e : entries) {
        Remove(e);
    }

    Check(std::is_sorted(listedFolders.begin(), listedFolders.end(), comdlg::ListedBefore),
          "folders out of order");
    Check(std::is_sorted(listedFiles.begin(), listedFiles.end(), comdlg::ListedBefore), "files out of order");
    std::vector<std::string> gotFolders = Names(listedFolders);
    std::sort(gotFolders.begin(), gotFolders.end());
    std::sort(folders.begin(), folders.end());
    Check(gotFolders == folders, "the folders listed are not the folders made");

    std::vector<std::string> gotFiles = Names(listedFiles);
    std::sort(gotFiles.begin(), gotFiles.end());
    std::sort(files.begin(), files.end());
    std::sort(maybe.begin(), maybe.end());
    std::vector<std::string> extra;
    std::set_difference(gotFiles.begin(), gotFiles.end(), files.begin(), files.end(),
                        std::back_inserter(extra));
    Check(std::includes(gotFiles.begin(), gotFiles.end(), files.begin(), files.end()), "a file was left out");
    Check(std::includes(maybe.begin(), maybe.end(), extra.begin(), extra.end()),
          "a file was listed twice, or one the filter does not take");
    Check(std::adjacent_find(gotFiles.begin(), gotFiles.end()) == gotFiles.end(), "a file was listed twice");
    return 0;
}
