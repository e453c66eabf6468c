// Calls that work on files by name: attributes, full names, moving, replacing and deleting.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "errors_internal.h"
#include "paths_internal.h"

namespace {

using kernel::Fail;

bool ValidPath(LPCSTR path)
{
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (path[0] == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

// Win32 keeps a read-only file from being overwritten or deleted by any user; here the
// attribute is the owner's write bit.
bool IsReadOnly(const struct stat& status)
{
    return !(status.st_mode & S_IWUSR);
}

// Makes a rename or a new directory entry durable by flushing the folder that holds it.
void FlushParentFolder(const char* path)
{
    std::string folder = kernel::ParentFolder(path);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Renames without replacing an existing entry; false with errno EEXIST if one exists.
bool RenameNoReplace(const char* from, const char* to)
{
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
#endif
    // The file system cannot rename exclusively; a hard link followed by an unlink is
    // exclusive as well, and needs no support beyond POSIX.
    if (link(from, to) != 0) {
        return false;
    }
    unlink(from);
    return true;
}

}  // namespace

namespace kernel {

std::string ParentFolder(const char* path)
{
    std::string_view name(path);
    while (name.size() > 1 && name.back() == '/') {
        name.remove_suffix(1);
    }
    size_t slash = name.find_last_of('/');
    if (slash == std::string_view::npos) {
        return std::string(".");
    }
    return std::string(name.substr(0, slash == 0 ? 1 : slash));
}

}  // namespace kernel

DWORD WINAPI GetFileAttributesA(LPCSTR fileName)
{
    if (!ValidPath(fileName)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat status;
    if (stat(fileName, &status) != 0) {
        int error = errno;
        // A link whose file does not exist yet is still something at that name.
        if (error == ENOENT && lstat(fileName, &status) == 0 && S_ISLNK(status.st_mode)) {
            SetLastError(ERROR_SUCCESS);
            return FILE_ATTRIBUTE_REPARSE_POINT;
        }
        kernel::SetErrorFromErrno(error, fileName);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(status.st_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    if (IsReadOnly(status)) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    SetLastError(ERROR_SUCCESS);
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

BOOL WINAPI MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags)
{
    // Moves that are put off until the next start need a new name to exist at all here.
    if (!ValidPath(existingFileName) || !ValidPath(newFileName)) {
        return FALSE;
    }
    struct stat source;
    if (lstat(existingFileName, &source) != 0) {
        kernel::SetErrorFromErrno(errno, existingFileName);
        return FALSE;
    }
    if (flags & MOVEFILE_REPLACE_EXISTING) {
        struct stat target;
        if (lstat(newFileName, &target) == 0) {
            if (S_ISDIR(target.st_mode) || (S_ISREG(target.st_mode) && IsReadOnly(target))) {
                return Fail(ERROR_ACCESS_DENIED);
            }
        }
        if (rename(existingFileName, newFileName) != 0) {
            kernel::SetErrorFromErrno(errno, newFileName);
            return FALSE;
        }
    } else if (!RenameNoReplace(existingFileName, newFileName)) {
        if (errno == EEXIST) {
            return Fail(ERROR_ALREADY_EXISTS);
        }
        kernel::SetErrorFromErrno(errno, newFileName);
        return FALSE;
    }
    if (flags & MOVEFILE_WRITE_THROUGH) {
        FlushParentFolder(newFileName);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI ReplaceFileA(LPCSTR replacedFileName, LPCSTR replacementFileName, LPCSTR backupFileName,
                         DWORD replaceFlags, LPVOID exclude, LPVOID reserved)
{
    if (!ValidPath(replacedFileName) || !ValidPath(replacementFileName)) {
        return FALSE;
    }
    if (backupFileName != nullptr || exclude != nullptr || reserved != nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // The replaced file keeps its identity: a symbolic link in its name is followed, and
    // the file it names is the one replaced, while the link itself stays a link.
    char replaced[PATH_MAX];
    if (realpath(replacedFileName, replaced) == nullptr) {
        kernel::SetErrorFromErrno(errno, replacedFileName);
        return FALSE;
    }
    struct stat target;
    if (stat(replaced, &target) != 0) {
        kernel::SetErrorFromErrno(errno, replaced);
        return FALSE;
    }
    // Only a file is replaced; a folder or a device node must never give way to one.
    if (!S_ISREG(target.st_mode)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    if (IsReadOnly(target)) {
        return Fail(ERROR_UNABLE_TO_REMOVE_REPLACED);
    }
    struct stat replacement;
    if (lstat(replacementFileName, &replacement) != 0) {
        kernel::SetErrorFromErrno(errno, replacementFileName);
        return FALSE;
    }
    if (!S_ISREG(replacement.st_mode)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    // Owner and group are carried over where this user may give them away, which is a
    // privilege, so a refusal is no failure. The permission bits are always carried over,
    // after the owner, because chown may clear the set-id bits.
    if (replacement.st_uid != target.st_uid || replacement.st_gid != target.st_gid) {
        if (chown(replacementFileName, target.st_uid, target.st_gid) != 0) {
            errno = 0;
        }
    }
    if (chmod(replacementFileName, target.st_mode & 07777) != 0) {
        kernel::SetErrorFromErrno(errno, replacementFileName);
        return FALSE;
    }
    if (rename(replacementFileName, replaced) != 0) {
        return Fail(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    }
    if (replaceFlags & REPLACEFILE_WRITE_THROUGH) {
        FlushParentFolder(replaced);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR fileName)
{
    if (!ValidPath(fileName)) {
        return FALSE;
    }
    struct stat status;
    if (lstat(fileName, &status) != 0) {
        kernel::SetErrorFromErrno(errno, fileName);
        return FALSE;
    }
    if (S_ISDIR(status.st_mode) || (S_ISREG(status.st_mode) && IsReadOnly(status))) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    if (unlink(fileName) != 0) {
        kernel::SetErrorFromErrno(errno, fileName);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD WINAPI GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart)
{
    if (!ValidPath(fileName)) {
        return 0;
    }
    if (buffer == nullptr && bufferLength != 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    std::string full;
    if (fileName[0] != '/') {
        char* folder = getcwd(nullptr, 0);
        if (folder == nullptr) {
            kernel::SetErrorFromErrno(errno, ".");
            return 0;
        }
        full = folder;
        free(folder);
        if (full.back() != '/') {
            full += '/';
        }
    }
    full += fileName;
    if (full.size() + 1 > bufferLength) {
        if (full.size() + 1 > UINT32_MAX) {
            return Fail(ERROR_FILENAME_EXCED_RANGE);
        }
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(full.size() + 1);
    }
    memcpy(buffer, full.c_str(), full.size() + 1);
    if (filePart != nullptr) {
        char* slash = strrchr(buffer, '/');
        // A name that ends in a slash names a folder and has no file part.
        *filePart = slash[1] != '\0' ? slash + 1 : nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(full.size());
}
