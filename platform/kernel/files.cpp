// Opening, reading, writing, flushing, sizing and closing files through checked handles.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "errors_internal.h"
#include "file_table_internal.h"
#include "kernel_internal.h"
#include "paths_internal.h"

namespace {

using kernel::Fail;
using kernel::OpenFile;

// Bytes that WriteFile may still store before it reports a full file system; negative
// while no limit is set.
std::atomic<long long> WriteBudget{-1};
// Bytes that ReadFile may still give before it reports a failing disk; negative while no
// limit is set.
std::atomic<long long> ReadBudget{-1};
// Set by a test to try the form of a temporary new file that has its name from the start.
std::atomic<bool> UnnamedDisabled{false};

constexpr DWORD KNOWN_ACCESS = GENERIC_READ | GENERIC_WRITE;

// The mode a new file gets; the umask applies on top as for every program. A file created
// with the read-only attribute has no write bit for anyone.
mode_t CreationMode(DWORD flagsAndAttributes)
{
    return (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
}

// Opens the descriptor for CreateFileA. O_NONBLOCK keeps open(2) from waiting on a pipe
// with no writer; it is cleared again once the file is known to be one we serve.
// `created` tells whether this call made the file under its name, `throughLink` whether it
// made the file a dangling link names.
int OpenDescriptor(const char* path, DWORD access, DWORD disposition, mode_t mode, bool* created,
                   bool* throughLink)
{
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (access == (GENERIC_READ | GENERIC_WRITE)) {
        flags |= O_RDWR;
    } else if (access == GENERIC_WRITE) {
        flags |= O_WRONLY;
    } else {
        flags |= O_RDONLY;
    }
    *created = false;
    *throughLink = false;
    if (disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) {
        int fd = open(path, flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST || disposition == CREATE_NEW) {
            *created = fd >= 0;
            return fd;
        }
        // The name exists. Opening it with O_CREAT but without O_EXCL follows a dangling
        // symbolic link to create the file it names, as writing through the link should.
        // Whether that made the file is told apart for the last error only: a refusal later
        // must not unlink the name, which is the link.
        struct stat status;
        *throughLink = stat(path, &status) != 0 && errno == ENOENT;
        return open(path, flags | O_CREAT, mode);
    }
    return open(path, flags);
}

// Opens a file without a name in the folder of `path`, for CREATE_NEW with the temporary
// attribute. Gives -1 with errno EOPNOTSUPP where the system or the file system has no
// unnamed files (older kernels report EISDIR, since they take O_TMPFILE for O_DIRECTORY).
int OpenUnnamed(const char* path, DWORD access, mode_t mode)
{
#ifdef O_TMPFILE
    if (UnnamedDisabled) {
        errno = EOPNOTSUPP;
        return -1;
    }
    int flags = O_TMPFILE | O_CLOEXEC | (access == (GENERIC_READ | GENERIC_WRITE) ? O_RDWR : O_WRONLY);
    // The name must be free now as well as when the file takes it, as CREATE_NEW promises.
    struct stat status;
    if (lstat(path, &status) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT) {
        return -1;
    }
    int fd = open(kernel::ParentFolder(path).c_str(), flags, mode);
    if (fd < 0 && (errno == EISDIR || errno == EINVAL)) {
        errno = EOPNOTSUPP;
    }
    return fd;
#else
    (void)path;
    (void)access;
    (void)mode;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// Gives an unnamed file its name; false with errno set when the name is taken or the link
// cannot be made.
bool NameUnnamed(int fd, const std::string& name)
{
    char self[64];
    snprintf(self, sizeof(self), "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

void KernelDisableUnnamedFiles(bool disable)
{
    UnnamedDisabled = disable;
}

void KernelFailWritesAfter(long long bytes)
{
    WriteBudget = bytes < 0 ? -1 : bytes;
}

void KernelFailReadsAfter(long long bytes)
{
    ReadBudget = bytes < 0 ? -1 : bytes;
}

HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD /*shareMode*/,
                          LPSECURITY_ATTRIBUTES /*securityAttributes*/, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE /*templateFile*/)
{
    // Share modes are accepted and not enforced: POSIX has no mandatory sharing, and the
    // program opens each file only for the length of one call.
    if (fileName == nullptr || (desiredAccess & ~KNOWN_ACCESS) != 0 || creationDisposition < CREATE_NEW ||
        creationDisposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (fileName[0] == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool writing = (desiredAccess & GENERIC_WRITE) != 0;
    if (creationDisposition == TRUNCATE_EXISTING && !writing) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    int fd;
    bool created = false;
    bool unnamed = false;
    bool throughLink = false;
    if (desiredAccess == 0) {
        // A handle without access only answers questions about the file, such as its
        // final path; it cannot create one.
        if (creationDisposition != OPEN_EXISTING) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
#ifdef O_PATH
        fd = open(fileName, O_PATH | O_CLOEXEC);
#else
        fd = open(fileName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
#endif
    } else {
        fd = -1;
        errno = EOPNOTSUPP;
        if (creationDisposition == CREATE_NEW && writing && (flagsAndAttributes & FILE_ATTRIBUTE_TEMPORARY)) {
            fd = OpenUnnamed(fileName, desiredAccess, CreationMode(flagsAndAttributes));
            unnamed = fd >= 0;
        }
        if (fd < 0 && errno == EOPNOTSUPP) {
            fd = OpenDescriptor(fileName, desiredAccess, creationDisposition,
                                CreationMode(flagsAndAttributes), &created, &throughLink);
        }
    }
    if (fd < 0) {
        kernel::SetErrorFromErrno(errno, fileName);
        return INVALID_HANDLE_VALUE;
    }

    // From here on every refusal closes the descriptor and removes a file this call made.
    auto refuse = [&](DWORD error) {
        close(fd);
        if (created) {
            unlink(fileName);
        }
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    };
    struct stat status;
    if (fstat(fd, &status) != 0) {
        int error = errno;
        kernel::SetErrorFromErrno(error, fileName);
        return refuse(GetLastError());
    }
    // Folders need backup semantics on Win32, which the layer does not offer; pipes and
    // sockets could block a reader for ever.
    if (S_ISDIR(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
        return refuse(ERROR_ACCESS_DENIED);
    }
    // The read-only attribute is the owner's write bit, and it binds every user, root
    // included, so an open for writing is checked here rather than left to open(2).
    if (writing && !created && !(status.st_mode & S_IWUSR)) {
        return refuse(ERROR_ACCESS_DENIED);
    }
    if (desiredAccess != 0) {
        int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            kernel::SetErrorFromErrno(errno, fileName);
            return refuse(GetLastError());
        }
    }
    bool truncate =
        creationDisposition == TRUNCATE_EXISTING || (creationDisposition == CREATE_ALWAYS && !created);
    if (truncate && S_ISREG(status.st_mode) && status.st_size != 0 && ftruncate(fd, 0) != 0) {
        kernel::SetErrorFromErrno(errno, fileName);
        return refuse(GetLastError());
    }

    OpenFile entry;
    entry.descriptor = fd;
    entry.access = desiredAccess;
    if (unnamed) {
        entry.pendingName = fileName;
    }
    HANDLE handle = kernel::AddOpenFile(entry);
    if (handle == INVALID_HANDLE_VALUE) {
        if (created) {
            unlink(fileName);
        }
        return INVALID_HANDLE_VALUE;
    }
    bool existed = !created && !unnamed && !throughLink &&
                   (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
                     LPOVERLAPPED overlapped)
{
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    OpenFile entry;
    if (!kernel::FindOpenFile(file, &entry)) {
        return FALSE;
    }
    // Asynchronous reads are not offered; without them the count pointer is required.
    if (overlapped != nullptr || bytesRead == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
    if (bytesToRead != 0 && (buffer == nullptr || start + bytesToRead < start)) {
        return Fail(ERROR_INVALID_USER_BUFFER);
    }
    if (!(entry.access & GENERIC_READ)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    DWORD allowed = bytesToRead;
    long long budget = ReadBudget.load();
    if (budget >= 0 && budget < static_cast<long long>(bytesToRead)) {
        allowed = static_cast<DWORD>(budget);
    }
    // A file read stops short only at its end; the loop also rides out interruptions and
    // devices that hand data over in pieces.
    DWORD done = 0;
    char* bytes = static_cast<char*>(buffer);
    while (done < allowed) {
        ssize_t n = read(entry.descriptor, bytes + done, allowed - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            int error = errno;
            *bytesRead = done;
            if (budget >= 0) {
                ReadBudget -= done;
            }
            if (error == EIO) {
                return Fail(ERROR_READ_FAULT);
            }
            kernel::SetErrorFromErrno(error, nullptr);
            return FALSE;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<DWORD>(n);
    }
    *bytesRead = done;
    if (budget >= 0) {
        ReadBudget -= done;
        // The budget cut the read short of bytes the file still had.
        if (done == allowed && allowed < bytesToRead) {
            return Fail(ERROR_READ_FAULT);
        }
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                      LPOVERLAPPED overlapped)
{
    if (bytesWritten != nullptr) {
        *bytesWritten = 0;
    }
    OpenFile entry;
    if (!kernel::FindOpenFile(file, &entry)) {
        return FALSE;
    }
    if (overlapped != nullptr || bytesWritten == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
    if (bytesToWrite != 0 && (buffer == nullptr || start + bytesToWrite < start)) {
        return Fail(ERROR_INVALID_USER_BUFFER);
    }
    if (!(entry.access & GENERIC_WRITE)) {
        return Fail(ERROR_ACCESS_DENIED);
    }

    DWORD allowed = bytesToWrite;
    long long budget = WriteBudget.load();
    if (budget >= 0 && budget < static_cast<long long>(bytesToWrite)) {
        allowed = static_cast<DWORD>(budget);
    }
    DWORD done = 0;
    const char* bytes = static_cast<const char*>(buffer);
    while (done < allowed) {
        ssize_t n = write(entry.descriptor, bytes + done, allowed - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            int error = errno;
            *bytesWritten = done;
            if (budget >= 0) {
                WriteBudget -= done;
            }
            if (error == EIO) {
                return Fail(ERROR_WRITE_FAULT);
            }
            kernel::SetErrorFromErrno(error, nullptr);
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    *bytesWritten = done;
    if (budget >= 0) {
        WriteBudget -= done;
    }
    if (done < bytesToWrite) {
        return Fail(ERROR_DISK_FULL);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE file)
{
    OpenFile entry;
    if (!kernel::FindOpenFile(file, &entry)) {
        return FALSE;
    }
    if (!(entry.access & GENERIC_WRITE)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    while (fsync(entry.descriptor) != 0) {
        if (errno == EINTR) {
            continue;
        }
        // Devices such as terminals have nothing to flush and refuse fsync with EINVAL.
        struct stat status;
        if (errno == EINVAL && fstat(entry.descriptor, &status) == 0 && !S_ISREG(status.st_mode)) {
            break;
        }
        if (errno == EIO) {
            return Fail(ERROR_WRITE_FAULT);
        }
        kernel::SetErrorFromErrno(errno, nullptr);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE object)
{
    OpenFile entry;
    if (!kernel::RemoveOpenFile(object, &entry)) {
        return FALSE;
    }
    if (entry.listing != nullptr) {
        closedir(entry.listing);
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    // An unnamed file takes its name before its descriptor goes, which would free it.
    int linkError = 0;
    if (!entry.pendingName.empty() && !NameUnnamed(entry.descriptor, entry.pendingName)) {
        linkError = errno;
    }
    // The descriptor is released whatever close(2) says; an error here is a late write
    // failure, which the caller is told about. It is not retried: after EINTR the
    // descriptor may already belong to someone else.
    if (close(entry.descriptor) != 0 && errno != EINTR) {
        return Fail(errno == EIO ? ERROR_WRITE_FAULT : ERROR_GEN_FAILURE);
    }
    if (linkError != 0) {
        kernel::SetErrorFromErrno(linkError, entry.pendingName.c_str());
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE file)
{
    OpenFile entry;
    if (!kernel::FindOpenFile(file, &entry)) {
        return FALSE;
    }
    if (!(entry.access & GENERIC_WRITE)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    off_t end = lseek(entry.descriptor, 0, SEEK_CUR);
    if (end < 0 || ftruncate(entry.descriptor, end) != 0) {
        kernel::SetErrorFromErrno(errno, nullptr);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS informationClass,
                                       LPVOID information, DWORD bufferSize)
{
    OpenFile entry;
    if (!kernel::FindOpenFile(file, &entry)) {
        return FALSE;
    }
    if (informationClass != FileAllocationInfo || information == nullptr ||
        bufferSize < sizeof(FILE_ALLOCATION_INFO)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (!(entry.access & GENERIC_WRITE)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    LONGLONG size = static_cast<const FILE_ALLOCATION_INFO*>(information)->AllocationSize.QuadPart;
    struct stat status;
    if (size < 0 || fstat(entry.descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (size < status.st_size) {
        if (ftruncate(entry.descriptor, size) != 0) {
            kernel::SetErrorFromErrno(errno, nullptr);
            return FALSE;
        }
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
#if defined(__linux__)
    // The length stays as it is; a refusal for want of room allocates nothing, so the file
    // is exactly as it was. posix_fallocate is no substitute: it would lengthen the file,
    // and where the file system cannot reserve it writes bytes instead.
    int result;
    do {
        result = fallocate(entry.descriptor, FALLOC_FL_KEEP_SIZE, 0, size);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (errno == EOPNOTSUPP || errno == ENOSYS) {
            return Fail(ERROR_NOT_SUPPORTED);
        }
        kernel::SetErrorFromErrno(errno, nullptr);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
#else
    return Fail(ERROR_NOT_SUPPORTED);
#endif
}

DWORD WINAPI GetFinalPathNameByHandleA(HANDLE file, LPSTR filePath, DWORD filePathSize, DWORD flags)
{
    OpenFile entry;
    if (!kernel::FindOpenFile(file, &entry)) {
        return 0;
    }
    if (flags != (FILE_NAME_NORMALIZED | VOLUME_NAME_DOS) || (filePath == nullptr && filePathSize != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    char resolved[PATH_MAX];
    size_t length;
#if defined(__linux__)
    char link[64];
    snprintf(link, sizeof(link), "/proc/self/fd/%d", entry.descriptor);
    ssize_t n = readlink(link, resolved, sizeof(resolved));
    if (n < 0 || static_cast<size_t>(n) >= sizeof(resolved)) {
        kernel::SetErrorFromErrno(n < 0 ? errno : ENAMETOOLONG, nullptr);
        return 0;
    }
    length = static_cast<size_t>(n);
    resolved[length] = '\0';
#elif defined(F_GETPATH)
    if (fcntl(entry.descriptor, F_GETPATH, resolved) != 0) {
        kernel::SetErrorFromErrno(errno, nullptr);
        return 0;
    }
    length = strlen(resolved);
#else
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
#endif
    if (length + 1 > filePathSize) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return static_cast<DWORD>(length + 1);
    }
    memcpy(filePath, resolved, length + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(length);
}
