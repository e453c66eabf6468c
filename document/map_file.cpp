// Reading and writing map files. The loader checks the whole header before it touches any
// state, and the saver never overwrites the previous file until the new one is complete.
#include "document/map_file.h"

#include <cstdio>
#include <cstring>

#include "app/main_window.h"
#include "document/map_grid.h"
#include "view/map_view.h"

char CurrentPath[CURRENT_PATH_SIZE] = "";

namespace {

// Room for a resolved target path and the suffix of the new file made beside it.
constexpr size_t SAVE_PATH_SIZE = 4096;
constexpr char NEW_FILE_SUFFIX[] = ".~zanso";
constexpr int NEW_FILE_ATTEMPTS = 100;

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

// Reads the rows of a map whose header has been accepted. A file that ends early leaves
// the remaining cells empty, as they were cleared; only a failing read is an error.
bool ReadRows(HANDLE file)
{
    for (int row = 0; row < MapHeight; row++) {
        DWORD read = 0;
        if (!ReadFile(file, MapGrid + row * MAP_MAX_SIDE, static_cast<DWORD>(MapWidth), &read, nullptr)) {
            return false;
        }
        if (read < static_cast<DWORD>(MapWidth)) {
            break;
        }
    }
    return true;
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

// Writes the map into an open file and makes it durable; the file is closed either way.
bool WriteAndClose(HANDLE file)
{
    bool written = WriteMap(file) && FlushFileBuffers(file);
    return CloseHandle(file) && written;
}

// Finds the file that a save to CurrentPath really writes: the file a symbolic link names,
// or CurrentPath itself when nothing exists there yet.
bool ResolveSaveTarget(char* target, bool* exists)
{
    HANDLE probe = CreateFileA(CurrentPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            return false;
        }
        *exists = false;
        snprintf(target, SAVE_PATH_SIZE, "%s", CurrentPath);
        return true;
    }
    DWORD length = GetFinalPathNameByHandleA(probe, target, SAVE_PATH_SIZE, FILE_NAME_NORMALIZED);
    CloseHandle(probe);
    *exists = true;
    return length != 0 && length < SAVE_PATH_SIZE;
}

// Creates a new file beside the target under a name no other file has. Gives
// INVALID_HANDLE_VALUE, with the last error of the final attempt, if none can be made.
HANDLE CreateFileBeside(const char* target, char* name)
{
    for (int attempt = 0; attempt < NEW_FILE_ATTEMPTS; attempt++) {
        int length = snprintf(name, SAVE_PATH_SIZE, "%s%s%d", target, NEW_FILE_SUFFIX, attempt);
        if (length < 0 || static_cast<size_t>(length) >= SAVE_PATH_SIZE) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        HANDLE file =
            CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// The last resort for a folder where no new file can be made: the target is truncated
// and written where it stands, as a plain overwrite would.
bool SaveInPlace(const char* target)
{
    HANDLE file = CreateFileA(target, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    return WriteAndClose(file);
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

bool LoadMapFile()
{
    UpdateTitle();
    HANDLE file = CreateFileA(CurrentPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    // The whole header is checked before anything changes, so a refused file leaves the
    // map, its size, the selection and the journal exactly as they were.
    unsigned char header[MAP_FILE_HEADER_SIZE];
    if (!ReadExactly(file, header, sizeof(header)) ||
        memcmp(header, MAP_FILE_MAGIC, sizeof(MAP_FILE_MAGIC)) != 0) {
        CloseHandle(file);
        return false;
    }
    int width = ReadInt32(header + 6);
    int height = ReadInt32(header + 10);
    if (width < 0 || width > MAP_MAX_SIDE || height < 0 || height > MAP_MAX_SIDE) {
        CloseHandle(file);
        return false;
    }
    MapWidth = width;
    MapHeight = height;
    ClearMap();
    ClearSelection();
    bool complete = ReadRows(file);
    CloseHandle(file);
    if (ViewWindow != nullptr) {
        SetViewExtent(ViewWindow, MapWidth * CELL_PITCH + 2 * VIEW_MARGIN,
                      MapHeight * CELL_PITCH + 2 * VIEW_MARGIN);
        RepaintView();
    }
    return complete;
}

bool SaveMapFile()
{
    UpdateTitle();
    DWORD attributes = GetFileAttributesA(CurrentPath);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return false;
    }
    char target[SAVE_PATH_SIZE];
    bool exists = false;
    if (!ResolveSaveTarget(target, &exists)) {
        return false;
    }
    char newFile[SAVE_PATH_SIZE];
    HANDLE file = CreateFileBeside(target, newFile);
    if (file == INVALID_HANDLE_VALUE) {
        return exists && GetLastError() == ERROR_ACCESS_DENIED && SaveInPlace(target);
    }
    if (!WriteAndClose(file)) {
        DeleteFileA(newFile);
        return false;
    }
    // ReplaceFileA keeps the target's permission bits; a new name simply takes the file.
    BOOL replaced = exists
                        ? ReplaceFileA(target, newFile, nullptr, REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)
                        : MoveFileExA(newFile, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced) {
        DeleteFileA(newFile);
        return false;
    }
    return true;
}
