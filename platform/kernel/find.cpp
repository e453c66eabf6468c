// Listing a folder by a wildcard pattern: FindFirstFileA, FindNextFileA and FindClose.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "errors_internal.h"
#include "file_table_internal.h"
#include "paths_internal.h"

namespace kernel {

// Only A to Z change, whatever the locale; other bytes, such as those of a UTF-8 sequence, pass
// through as they are.
char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The pattern must cover the whole name, not just a part of it. One pass runs over the name and on
// a mismatch goes back to the latest star only, since an earlier star taking more could not match
// anything the latest one cannot. A question mark stands for one byte, so a multi-byte UTF-8
// character needs several.
bool MatchesWildcard(std::string_view pattern, std::string_view name, bool ignoreCase)
{
    auto same = [ignoreCase](char a, char b) {
        return ignoreCase ? FoldAscii(a) == FoldAscii(b) : a == b;
    };
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        // A star in the pattern is always a wildcard, even where the name holds a star too
        // (Linux names may).
        if (p < pattern.size() && pattern[p] == '*') {
            // The star first takes nothing; both positions are kept so that it can be widened
            // later.
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            p++;
            n++;
        } else if (starP != std::string_view::npos) {
            // The star takes one more byte and the rest of the pattern is tried again. With "*ab"
            // on "aab", the b meets the second a, so the star takes the first a and "ab" then
            // matches the rest.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "a*" accepts "a"; any other rest means the name was too
    // short.
    while (p < pattern.size() && pattern[p] == '*') {
        p++;
    }
    return p == pattern.size();
}

}  // namespace kernel

namespace {

using kernel::Fail;
using kernel::OpenFile;

// Reads the listing on to the next matching name and fills in the data; false with
// ERROR_NO_MORE_FILES at the end.
bool NextMatch(DIR* listing, const std::string& pattern, LPWIN32_FIND_DATAA data)
{
    for (;;) {
        // readdir returns null both at the end and on an error, and only a changed errno tells
        // them apart.
        errno = 0;
        struct dirent* entry = readdir(listing);
        if (entry == nullptr) {
            if (errno != 0) {
                kernel::SetErrorFromErrno(errno, nullptr);
                return false;
            }
            SetLastError(ERROR_NO_MORE_FILES);
            return false;
        }
        std::string_view name(entry->d_name);
        // A name must leave room for the terminating null in cFileName, which keeps the copy below
        // in bounds; a longer one is skipped.
        if (name == "." || name == ".." || name.size() >= sizeof(data->cFileName) ||
            !kernel::MatchesWildcard(pattern, name, false)) {
            continue;
        }
        struct stat status;
        // Stays in place when the status cannot be read, for instance because the file has just
        // gone; the name is still reported.
        DWORD attributes = FILE_ATTRIBUTE_NORMAL;
        if (fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            // The first case that fits gives the only attribute: a link to a folder counts as a
            // link, and a folder without the owner's write bit as a folder.
            if (S_ISLNK(status.st_mode)) {
                attributes = FILE_ATTRIBUTE_REPARSE_POINT;
            } else if (S_ISDIR(status.st_mode)) {
                attributes = FILE_ATTRIBUTE_DIRECTORY;
            } else if (!(status.st_mode & S_IWUSR)) {
                attributes = FILE_ATTRIBUTE_READONLY;
            }
        }
        data->dwFileAttributes = attributes;
        memcpy(data->cFileName, name.data(), name.size());
        data->cFileName[name.size()] = '\0';
        SetLastError(ERROR_SUCCESS);
        return true;
    }
}

}  // namespace

HANDLE WINAPI FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findFileData)
{
    if (fileName == nullptr || findFileData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string_view path(fileName);
    size_t slash = path.find_last_of('/');
    std::string pattern(slash == std::string_view::npos ? path : path.substr(slash + 1));
    // A path that ends in a slash names no pattern.
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string folder = kernel::ParentFolder(fileName);
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        // A folder that is missing is a path not found, whatever its own parent holds.
        kernel::SetErrorFromErrno(errno == ENOENT ? ENOTDIR : errno, nullptr);
        return INVALID_HANDLE_VALUE;
    }
    if (!NextMatch(listing, pattern, findFileData)) {
        // Finding nothing at all is a missing file here, while running out later is the normal end
        // of a listing.
        DWORD error = GetLastError();
        closedir(listing);
        SetLastError(error == ERROR_NO_MORE_FILES ? ERROR_FILE_NOT_FOUND : error);
        return INVALID_HANDLE_VALUE;
    }
    OpenFile entry;
    // A non-null listing marks the handle as a search; its descriptor stays -1.
    entry.listing = listing;
    entry.pattern = pattern;
    HANDLE handle = kernel::AddOpenFile(entry);
    if (handle == INVALID_HANDLE_VALUE) {
        // On failure AddOpenFile closes only the descriptor, so the listing is still ours to
        // close.
        closedir(listing);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL WINAPI FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findFileData)
{
    // The entry is a copy, but its listing pointer is shared, so each call goes on where the last
    // one stopped.
    OpenFile entry;
    if (!kernel::FindOpenFile(findFile, &entry)) {
        return FALSE;
    }
    if (entry.listing == nullptr) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (findFileData == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    return NextMatch(entry.listing, entry.pattern, findFileData) ? TRUE : FALSE;
}

BOOL WINAPI FindClose(HANDLE findFile)
{
    OpenFile entry;
    if (!kernel::FindOpenFile(findFile, &entry)) {
        return FALSE;
    }
    // File handles live in the same table, and without this check CloseHandle would close an
    // ordinary file.
    if (entry.listing == nullptr) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    return CloseHandle(findFile);
}
