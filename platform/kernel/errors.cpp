// The thread's last-error value and the mapping of errno values onto Win32 error codes.
#include <sys/stat.h>
#include <cerrno>
#include <string>

#include "errors_internal.h"
#include "paths_internal.h"

namespace {

thread_local DWORD LastError = ERROR_SUCCESS;

// Win32 reports a missing last component as "file not found" and a missing folder on the
// way as "path not found"; ENOENT covers both, so the parent folder decides.
DWORD MissingError(const char* path)
{
    if (path == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    std::string parent = kernel::ParentFolder(path);
    struct stat status;
    if (stat(parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        return ERROR_FILE_NOT_FOUND;
    }
    return ERROR_PATH_NOT_FOUND;
}

}  // namespace

DWORD WINAPI GetLastError(void)
{
    return LastError;
}

void WINAPI SetLastError(DWORD errorCode)
{
    LastError = errorCode;
}

namespace kernel {

void SetErrorFromErrno(int error, const char* path)
{
    DWORD code;
    switch (error) {
    case 0:
        code = ERROR_SUCCESS;
        break;
    case ENOENT:
        code = MissingError(path);
        break;
    case ENOTDIR:
        code = ERROR_PATH_NOT_FOUND;
        break;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
        code = ERROR_ACCESS_DENIED;
        break;
    case EROFS:
        code = ERROR_WRITE_PROTECT;
        break;
    case EEXIST:
        code = ERROR_FILE_EXISTS;
        break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        code = ERROR_DISK_FULL;
        break;
    case EMFILE:
    case ENFILE:
        code = ERROR_TOO_MANY_OPEN_FILES;
        break;
    case ENAMETOOLONG:
        code = ERROR_FILENAME_EXCED_RANGE;
        break;
    case ELOOP:
        code = ERROR_CANT_RESOLVE_FILENAME;
        break;
    case EBADF:
        code = ERROR_INVALID_HANDLE;
        break;
    case EFAULT:
        code = ERROR_NOACCESS;
        break;
    case ENOMEM:
        code = ERROR_NOT_ENOUGH_MEMORY;
        break;
    case EXDEV:
        code = ERROR_NOT_SAME_DEVICE;
        break;
    case ENOTEMPTY:
        code = ERROR_DIR_NOT_EMPTY;
        break;
    case EINVAL:
        code = ERROR_INVALID_PARAMETER;
        break;
    case EBUSY:
        code = ERROR_SHARING_VIOLATION;
        break;
    default:
        code = ERROR_GEN_FAILURE;
        break;
    }
    SetLastError(code);
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

}  // namespace kernel
