// The kernel's part of the layer: files, the last-error value, the module handle and the
// start-up code's argument vector. See windows.h.
#pragma once
#include "base.h"

// ---------------------------------------------------------------------------------------------
// Last-error codes

#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_GEN_FAILURE 31L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_EOF 38L
#define ERROR_HANDLE_DISK_FULL 39L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_BUSY 170L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_TIMEOUT 1460L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_NOACCESS 998L
#define ERROR_CANT_RESOLVE_FILENAME 1921L
#define ERROR_UNABLE_TO_REMOVE_REPLACED 1175L
#define ERROR_UNABLE_TO_MOVE_REPLACEMENT 1176L
#define ERROR_INVALID_USER_BUFFER 1784L

DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD errorCode);

// ---------------------------------------------------------------------------------------------
// Files

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

#define REPLACEFILE_WRITE_THROUGH 0x00000001u
#define REPLACEFILE_IGNORE_MERGE_ERRORS 0x00000002u
#define REPLACEFILE_IGNORE_ACL_ERRORS 0x00000004u

#define FILE_NAME_NORMALIZED 0x0u
#define VOLUME_NAME_DOS 0x0u

// Paths are UTF-8 (the layer's ANSI code page) and reach the system as they are. A handle
// from CreateFileA is refused by every call once it has been closed.
//
// CREATE_ALWAYS and OPEN_ALWAYS through a dangling symbolic link create the file the link
// names and keep the link. CREATE_NEW with FILE_ATTRIBUTE_TEMPORARY makes a file that has no
// name in its folder while it is written, where the file system allows it: it takes
// `fileName` only when CloseHandle succeeds, so a process that dies before then leaves
// nothing behind. CloseHandle fails with ERROR_FILE_EXISTS, and the file is gone, if the
// name was taken meanwhile. Where the file system has no unnamed files, the file is created
// under its name at once, as CREATE_NEW does.
HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE templateFile);
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
                     LPOVERLAPPED overlapped);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                      LPOVERLAPPED overlapped);
BOOL WINAPI FlushFileBuffers(HANDLE file);
BOOL WINAPI CloseHandle(HANDLE object);
BOOL WINAPI SetEndOfFile(HANDLE file);

typedef enum _FILE_INFO_BY_HANDLE_CLASS { FileAllocationInfo = 5 } FILE_INFO_BY_HANDLE_CLASS;
typedef struct _FILE_ALLOCATION_INFO {
    LARGE_INTEGER AllocationSize;
} FILE_ALLOCATION_INFO;
// Only FileAllocationInfo is offered. An allocation at or past the end of the file reserves
// the space on the disk without changing the file's length or content; it fails with
// ERROR_DISK_FULL, having changed nothing, when there is not room, and with
// ERROR_NOT_SUPPORTED where the file system cannot reserve space. A smaller allocation cuts
// the file to that length.
BOOL WINAPI SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS informationClass,
                                       LPVOID information, DWORD bufferSize);

// A symbolic link whose file does not exist reports FILE_ATTRIBUTE_REPARSE_POINT alone; any
// other link reports the attributes of the file it names.
DWORD WINAPI GetFileAttributesA(LPCSTR fileName);
DWORD WINAPI GetFinalPathNameByHandleA(HANDLE file, LPSTR filePath, DWORD filePathSize, DWORD flags);
// The working folder joined with a relative name; an absolute name as it stands. Nothing is
// looked up: links are not followed and ".." stays, since removing it by text alone would
// name another file where the folder is reached through a link. Returns the length without
// the terminating zero, or the size needed (zero included) when the buffer is too small, or
// 0 with the last error set. *filePart, when asked for, points at the last component.
DWORD WINAPI GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
BOOL WINAPI MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
BOOL WINAPI ReplaceFileA(LPCSTR replacedFileName, LPCSTR replacementFileName, LPCSTR backupFileName,
                         DWORD replaceFlags, LPVOID exclude, LPVOID reserved);
BOOL WINAPI DeleteFileA(LPCSTR fileName);

// Listing a folder. The pattern is a path whose last part may hold the wildcards '*' (any
// run of characters) and '?' (any one character); the folder part may not. Names are
// compared byte for byte, and "." and ".." are never found. Only the name and the
// attributes of the data are filled in.
typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    CHAR cFileName[MAX_PATH];
} WIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;
// Gives ERROR_FILE_NOT_FOUND when nothing matches and ERROR_NO_MORE_FILES at the end.
HANDLE WINAPI FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findFileData);
BOOL WINAPI FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findFileData);
BOOL WINAPI FindClose(HANDLE findFile);

// ---------------------------------------------------------------------------------------------
// Languages, as resource scripts name them

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_JAPANESE 0x11
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(primary, sub) ((((WORD)(sub)) << 10) | (WORD)(primary))

// ---------------------------------------------------------------------------------------------
// Module and start-up

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);

// The argument vector of the start-up code: the program's path, then its arguments.
extern int __argc;
extern char** __argv;

// The program's entry point, which the layer's start-up code (or a test) calls.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
