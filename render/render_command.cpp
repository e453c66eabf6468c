// zanso-render's command line, the map's loading and the picture's writing. The picture is
// written to a new file beside OUT.png, flushed, and only then renamed over it, so that a
// thumbnail reader or a killed run never sees half a picture.
#include "render/render_command.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "document/map_file.h"
#include "palette/chip_bitmaps.h"
#include "render/map_picture.h"

namespace {

constexpr char USAGE[] = "usage: zanso-render IN.map OUT.png [--size N]";
// Thumbnails of any size a desktop asks for fit well inside this.
constexpr long MAX_THUMBNAIL_SIDE = 16384;
constexpr DWORD WRITE_STEP = 1 << 20;

int Fail(const std::string& line, int code = 1)
{
    std::fprintf(stderr, "zanso-render: %s\n", line.c_str());
    return code;
}

struct Arguments {
    const char* input = nullptr;
    const char* output = nullptr;
    int size = 0;  // 0: full size
};

bool ParseArguments(int argc, char** argv, Arguments* args, std::string* problem)
{
    std::vector<const char*> paths;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--size") == 0) {
            if (i + 1 >= argc) {
                *problem = "--size needs a number of pixels";
                return false;
            }
            const char* text = argv[++i];
            char* end = nullptr;
            long size = std::strtol(text, &end, 10);
            if (*text < '0' || *text > '9' || *end != '\0' || size < 1 || size > MAX_THUMBNAIL_SIDE) {
                *problem = std::string("--size takes a whole number of pixels from 1 to ") +
                           std::to_string(MAX_THUMBNAIL_SIDE) + ", not \"" + text + "\"";
                return false;
            }
            args->size = static_cast<int>(size);
        } else {
            paths.push_back(argv[i]);
        }
    }
    if (paths.size() != 2) {
        *problem = USAGE;
        return false;
    }
    args->input = paths[0];
    args->output = paths[1];
    return true;
}

const char* LoadProblem(MapLoadProblem problem)
{
    switch (problem) {
    case MAP_CANNOT_OPEN:
        return "cannot open the map file";
    case MAP_NOT_A_MAP:
        return "not a map file (it does not begin with ZANSO and a zero byte)";
    case MAP_SIZE_OUT_OF_RANGE:
        return "the map's width or height in its header is out of range (0 to 400)";
    default:
        return "reading the map file failed part way through";
    }
}

bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        DWORD step = static_cast<DWORD>(std::min<size_t>(WRITE_STEP, bytes.size() - at));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + at, step, &written, nullptr) || written == 0) {
            return false;
        }
        at += written;
    }
    return true;
}

// Writes the bytes to a new file beside the target and renames it over the target once the
// whole file is on the disk; on failure the new file goes again and the target is as it was.
bool WriteReplacing(const char* target, const std::vector<uint8_t>& bytes)
{
    std::random_device random;
    for (int attempt = 0; attempt < 8; attempt++) {
        std::string temporary = std::string(target) + ".~zanso-render" + std::to_string(random() % 1000000);
        HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return false;
        }
        // The flush puts the picture on the disk before its name can point at it, so that not
        // even a crash of the machine leaves the name on half a picture. The rename is not
        // flushed after: until the system commits it by itself, a crash keeps the previous
        // OUT.png (or none), which a thumbnail or a rendering made again replaces, and
        // waiting for the disk once more would double the time of a thumbnail.
        bool written = WriteAll(file, bytes) && FlushFileBuffers(file);
        bool closed = CloseHandle(file);
        if (written && closed && MoveFileExA(temporary.c_str(), target, MOVEFILE_REPLACE_EXISTING)) {
            return true;
        }
        DeleteFileA(temporary.c_str());
        return false;
    }
    return false;
}

}  // namespace

int RenderCommand(int argc, char** argv)
{
    Arguments args;
    std::string problem;
    if (!ParseArguments(argc, argv, &args, &problem)) {
        return Fail(problem, 2);
    }
    if (std::strlen(args.input) >= CURRENT_PATH_SIZE) {
        return Fail(std::string(args.input) + ": the path is too long");
    }
    std::snprintf(CurrentPath, sizeof(CurrentPath), "%s", args.input);
    if (!LoadMapFile()) {
        return Fail(std::string(args.input) + ": " + LoadProblem(LastMapLoadProblem));
    }
    AppInstance = GetModuleHandleA(nullptr);
    LoadChipBitmaps();
    int fullWidth, fullHeight;
    FullMapSize(&fullWidth, &fullHeight);
    std::vector<uint8_t> png;
    bool made;
    if (args.size > 0 && args.size < std::max(fullWidth, fullHeight)) {
        made = EncodeMapThumbnail(args.size, &png);
    } else {
        made = EncodeFullMap(&png);
    }
    ReleaseChipBitmaps();
    if (!made) {
        return Fail(std::string(args.input) + ": the picture could not be made");
    }
    if (!WriteReplacing(args.output, png)) {
        return Fail(std::string("cannot write ") + args.output);
    }
    return 0;
}
