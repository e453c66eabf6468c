// Reading and writing map files. The loader reads the whole file before it touches any
// state, and the saver never overwrites the previous file until the new one is complete,
// unless the folder takes no new file (see SaveMapFile in map_file.h).
#include "document/map_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "app/main_window.h"
#include "document/map_grid.h"
#include "view/map_view.h"

char CurrentPath[CURRENT_PATH_SIZE] = "";

namespace {

// Room for a resolved target path and the suffix of the new file made beside it.
constexpr size_t SAVE_PATH_SIZE = 4096;
// A new file is named after its target, this suffix and a random number, so a later save
// can tell the leftovers of its own target apart from every other file.
constexpr char NEW_FILE_SUFFIX[] = ".~zanso";
// Random names collide only by chance; a few tries are plenty.
constexpr int NEW_FILE_ATTEMPTS = 16;

int ReadInt32(const unsigned char* bytes)
{
    unsigned int value = static_cast<unsigned int>(bytes[0]) | static_cast<unsigned int>(bytes[1]) << 8 |
                         static_cast<unsigned int>(bytes[2]) << 16 |
                         static_cast<unsigned int>(bytes[3]) << 24;
    return static_cast<int>(value);
}

void WriteInt32(unsigned char* bytes, int value)
{
    unsigned int bits = static_cast<unsigned int>(value);
    for (int i = 0; i < 4; i++) {
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    }
}

bool ReadExactly(HANDLE file, void* buffer, DWORD size)
{
    DWORD read = 0;
    return ReadFile(file, buffer, size, &read, nullptr) && read == size;
}

bool WriteExactly(HANDLE file, const void* buffer, DWORD size)
{
    DWORD written = 0;
    return WriteFile(file, buffer, size, &written, nullptr) && written == size;
}

// Reads the cells of a map of the given size whose header has been accepted into `body`,
// row after row without the grid's stride. A file that ends early gives fewer bytes, which
// `have` tells; only a failing read is an error. The body comes in with as few reads as the
// file allows, since a read for each row made the system calls most of a large map's
// loading time.
bool ReadBody(HANDLE file, int width, int height, ChipNumber* body, DWORD* have)
{
    const DWORD size = static_cast<DWORD>(width) * static_cast<DWORD>(height);
    *have = 0;
    while (*have < size) {
        DWORD read = 0;
        if (!ReadFile(file, body + *have, size - *have, &read, nullptr)) {
            return false;
        }
        if (read == 0) {
            break;
        }
        *have += read;
    }
    return true;
}

// Puts a body read by ReadBody into the grid's rows; the cells the file did not reach stay
// as ClearMap left them, empty.
void StoreBody(const ChipNumber* body, DWORD have)
{
    for (int row = 0; row < MapHeight && static_cast<DWORD>(row * MapWidth) < have; row++) {
        const DWORD at = static_cast<DWORD>(row * MapWidth);
        memcpy(MapGrid + row * MAP_MAX_SIDE, body + at, std::min<DWORD>(MapWidth, have - at));
    }
}

// Writes the whole map in the file format: header, then each row straight from the grid.
bool WriteMap(HANDLE file)
{
    unsigned char header[MAP_FILE_HEADER_SIZE];
    memcpy(header, MAP_FILE_MAGIC, sizeof(MAP_FILE_MAGIC));
    WriteInt32(header + 6, MapWidth);
    WriteInt32(header + 10, MapHeight);
    if (!WriteExactly(file, header, sizeof(header))) {
        return false;
    }
    for (int row = 0; row < MapHeight; row++) {
        if (!WriteExactly(file, MapGrid + row * MAP_MAX_SIDE, static_cast<DWORD>(MapWidth))) {
            return false;
        }
    }
    return true;
}

// Closes a file after a step on it failed, keeping that step's error for the caller.
bool CloseAfterFailure(HANDLE file)
{
    DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return false;
}

// Writes the map into an open file and makes it durable; the file is closed either way.
bool WriteAndClose(HANDLE file)
{
    if (!WriteMap(file) || !FlushFileBuffers(file)) {
        return CloseAfterFailure(file);
    }
    return CloseHandle(file);
}

DWORD MapFileSize()
{
    return static_cast<DWORD>(MAP_FILE_HEADER_SIZE + MapWidth * MapHeight);
}

// Finds the file that a save to CurrentPath really writes: the file a symbolic link names,
// or CurrentPath itself when nothing exists there yet. A link whose file does not exist
// yet gets that file made, empty, so that the link keeps pointing at what the save writes;
// `placed` then tells the caller to remove it again should the save fail.
bool ResolveSaveTarget(DWORD attributes, char* target, bool* exists, bool* placed)
{
    *placed = false;
    HANDLE probe = CreateFileA(CurrentPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND &&
        attributes == FILE_ATTRIBUTE_REPARSE_POINT) {
        probe = CreateFileA(CurrentPath, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            return false;
        }
        *placed = GetLastError() != ERROR_ALREADY_EXISTS;
    }
    if (probe == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            return false;
        }
        *exists = false;
        snprintf(target, SAVE_PATH_SIZE, "%s", CurrentPath);
        return true;
    }
    DWORD length = GetFinalPathNameByHandleA(probe, target, SAVE_PATH_SIZE, FILE_NAME_NORMALIZED);
    DWORD error = length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
    CloseHandle(probe);
    *exists = true;
    if (length == 0 || length >= SAVE_PATH_SIZE) {
        if (*placed) {
            DeleteFileA(CurrentPath);
        }
        SetLastError(error);
        return false;
    }
    return true;
}

// Removes the new files that earlier saves of this target left behind when they were
// interrupted, so that at most one such file exists at any moment. Only names that start
// with the target's own name and the suffix are touched; the wildcard merely narrows the
// listing, as a target's name may itself hold wildcard characters.
void RemoveLeftovers(const char* target)
{
    char pattern[SAVE_PATH_SIZE];
    int length = snprintf(pattern, sizeof(pattern), "%s%s*", target, NEW_FILE_SUFFIX);
    if (length < 0 || static_cast<size_t>(length) >= sizeof(pattern)) {
        return;
    }
    const char* slash = strrchr(target, '/');
    int folderLength = slash == nullptr ? 0 : static_cast<int>(slash - target + 1);
    // The pattern without its folder and its final wildcard is what every leftover's name
    // starts with.
    const char* prefix = pattern + folderLength;
    size_t prefixLength = static_cast<size_t>(length - folderLength - 1);
    WIN32_FIND_DATAA found;
    HANDLE listing = FindFirstFileA(pattern, &found);
    if (listing == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
            strncmp(found.cFileName, prefix, prefixLength) != 0) {
            continue;
        }
        char leftover[SAVE_PATH_SIZE];
        length = snprintf(leftover, sizeof(leftover), "%.*s%s", folderLength, target, found.cFileName);
        if (length > 0 && static_cast<size_t>(length) < sizeof(leftover)) {
            DeleteFileA(leftover);
        }
    } while (FindNextFileA(listing, &found));
    FindClose(listing);
}

// Creates the new file beside the target, under the target's name, the suffix and a random
// number, so that no file an earlier save left can stand in its way. Where the file system
// allows it the file has no name until it is closed complete. Gives INVALID_HANDLE_VALUE,
// with the last error of the final attempt, if none can be made.
HANDLE CreateFileBeside(const char* target, char* name)
{
    std::random_device source;
    for (int attempt = 0; attempt < NEW_FILE_ATTEMPTS; attempt++) {
        unsigned long long number = static_cast<unsigned long long>(source()) << 32 | source();
        int length = snprintf(name, SAVE_PATH_SIZE, "%s%s%016llx", target, NEW_FILE_SUFFIX, number);
        if (length < 0 || static_cast<size_t>(length) >= SAVE_PATH_SIZE) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// The last resort for a folder where no new file can be made: the target is written where
// it stands. All the space the new content needs is reserved before the first byte
// changes, so a full disk refuses the save with the file untouched.
bool SaveInPlace(const char* target)
{
    HANDLE file = CreateFileA(target, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    FILE_ALLOCATION_INFO room = {};
    room.AllocationSize.QuadPart = MapFileSize();
    if (!SetFileInformationByHandle(file, FileAllocationInfo, &room, sizeof(room)) || !WriteMap(file) ||
        !SetEndOfFile(file) || !FlushFileBuffers(file)) {
        return CloseAfterFailure(file);
    }
    return CloseHandle(file);
}

}  // namespace

void FormatMapCaption(const char* path, char* caption)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; p++) {
        if (*p == '\\' || *p == '/') {
            name = p + 1;
        }
    }
    int nameLength = static_cast<int>(strnlen(name, CURRENT_PATH_SIZE - 1));
    snprintf(caption, MAP_CAPTION_SIZE, "%s%.*s>", MAP_CAPTION_PREFIX, nameLength, name);
}

void UpdateTitle()
{
    if (MainWindow == nullptr) {
        return;
    }
    char caption[MAP_CAPTION_SIZE];
    FormatMapCaption(CurrentPath, caption);
    SendMessageA(MainWindow, WM_SETTEXT, 0, (LPARAM)caption);
}

MapLoadProblem LastMapLoadProblem = MAP_LOADED;

bool LoadMapFile()
{
    UpdateTitle();
    HANDLE file = CreateFileA(CurrentPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        LastMapLoadProblem = MAP_CANNOT_OPEN;
        return false;
    }
    // The whole header is checked before anything changes, so a refused file leaves the
    // map, its size, the selection and the journal exactly as they were.
    unsigned char header[MAP_FILE_HEADER_SIZE];
    if (!ReadExactly(file, header, sizeof(header)) ||
        memcmp(header, MAP_FILE_MAGIC, sizeof(MAP_FILE_MAGIC)) != 0) {
        CloseHandle(file);
        LastMapLoadProblem = MAP_NOT_A_MAP;
        return false;
    }
    int width = ReadInt32(header + 6);
    int height = ReadInt32(header + 10);
    if (width < 0 || width > MAP_MAX_SIDE || height < 0 || height > MAP_MAX_SIDE) {
        CloseHandle(file);
        LastMapLoadProblem = MAP_SIZE_OUT_OF_RANGE;
        return false;
    }
    // The body is read whole before the map changes, so a read that fails part way leaves
    // nothing half loaded for a later save to write over the file.
    static ChipNumber body[MAP_MAX_SIDE * MAP_MAX_SIDE];
    DWORD have = 0;
    bool complete = ReadBody(file, width, height, body, &have);
    CloseHandle(file);
    if (!complete) {
        LastMapLoadProblem = MAP_READ_FAILED;
        return false;
    }
    MapWidth = width;
    MapHeight = height;
    ClearMap();
    ClearSelection();
    StoreBody(body, have);
    LastMapLoadProblem = MAP_LOADED;
    if (ViewWindow != nullptr) {
        SetViewExtent(ViewWindow, MapWidth * CELL_PITCH + 2 * VIEW_MARGIN,
                      MapHeight * CELL_PITCH + 2 * VIEW_MARGIN);
        RepaintView();
    }
    return true;
}

bool SaveMapFile()
{
    UpdateTitle();
    DWORD attributes = GetFileAttributesA(CurrentPath);
    if (attributes != INVALID_FILE_ATTRIBUTES && attributes != FILE_ATTRIBUTE_REPARSE_POINT &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        // As creating the file over either would have been refused.
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    char target[SAVE_PATH_SIZE];
    bool exists = false;
    bool placed = false;
    if (!ResolveSaveTarget(attributes, target, &exists, &placed)) {
        return false;
    }
    // Whatever goes wrong from here, a target that this save made through a link goes again,
    // and the caller learns the error of the step that failed, not of the clean-up.
    auto fail = [&]() {
        DWORD error = GetLastError();
        if (placed) {
            DeleteFileA(target);
        }
        SetLastError(error);
        return false;
    };
    auto removeAndFail = [&](const char* name) {
        DWORD error = GetLastError();
        DeleteFileA(name);
        SetLastError(error);
        return fail();
    };
    RemoveLeftovers(target);
    char newFile[SAVE_PATH_SIZE];
    HANDLE file = CreateFileBeside(target, newFile);
    if (file == INVALID_HANDLE_VALUE) {
        return (exists && GetLastError() == ERROR_ACCESS_DENIED && SaveInPlace(target)) || fail();
    }
    if (!WriteAndClose(file)) {
        return removeAndFail(newFile);
    }
    // ReplaceFileA keeps the target's permission bits; a new name simply takes the file.
    BOOL replaced = exists
                        ? ReplaceFileA(target, newFile, nullptr, REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)
                        : MoveFileExA(newFile, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced) {
        return removeAndFail(newFile);
    }
    return true;
}
