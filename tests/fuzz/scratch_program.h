// The running program on the headless backend, for the fuzz targets that hand it files. It
// runs in a scratch folder that holds a map file (a.map), a file that is no map (b.map), a
// folder (dir) and a link to the map (link.map), so that short relative paths reach them.
// Every fuzzing process has a folder and a runtime directory of its own, so that processes
// started side by side (a fuzzer's workers, or a copy the user runs) never meet each other's
// program, and both are removed at exit.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "document/map_file.h"
#include "document/map_grid.h"
#include "platform/backend/headless/headless.h"
#include "tests/support/map_files.h"
#include "tests/support/scratch.h"

namespace fuzz {

constexpr int BOX_TEXT = 0xFFFF;
constexpr int MAP_SIDE = 12;
constexpr unsigned char MAP_CELL = 5;  // the map's cell (1, 1)
constexpr char LOAD_FAILED_TEXT[] = "ファイルを読み込めません";

inline const char* ProgramTarget = "fuzz";
inline std::string Folder;
inline ino_t MapInode = 0;
inline dev_t MapDevice = 0;

inline void Check(bool condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "%s: %s (scratch folder %s)\n", ProgramTarget, what, Folder.c_str());
        abort();
    }
}

inline void RemoveFolder()
{
    for (const char* name : {"a.map", "b.map", "link.map", "dir"}) {
        std::string path = Folder + "/" + name;
        if (unlink(path.c_str()) != 0) {
            rmdir(path.c_str());
        }
    }
    rmdir(Folder.c_str());
}

inline backend::SurfaceId MainSurface()
{
    for (const headless::SurfaceInfo& info : headless::Surfaces()) {
        if (info.kind == backend::SurfaceKind::Normal && info.visible) {
            return info.id;
        }
    }
    return 0;
}

// Whether the path, taken whole, names the map file.
inline bool NamesTheMap(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && status.st_ino == MapInode && status.st_dev == MapDevice;
}

// Whether the program holds the map file's cells.
inline bool HoldsTheMap()
{
    return MapWidth == MAP_SIDE && MapHeight == MAP_SIDE && MapGrid[1 * MAP_MAX_SIDE + 1] == MAP_CELL;
}

// The text of the message box that is up; empty when there is none.
inline std::string BoxText()
{
    HWND label = GetDlgItem(GetActiveWindow(), BOX_TEXT);
    char text[256] = {};
    if (label != nullptr) {
        GetWindowTextA(label, text, sizeof(text));
    }
    return text;
}

// Once, from LLVMFuzzerInitialize: makes the folder, enters it and starts the program there.
inline void StartProgramInScratch(const char* target)
{
    ProgramTarget = target;
    char name[] = "/tmp/zanso-fuzz-XXXXXX";
    Check(mkdtemp(name) != nullptr, "no scratch folder");
    Folder = name;
    atexit(RemoveFolder);
    std::vector<unsigned char> map = testmap::MapBytes(MAP_SIDE, MAP_SIDE, {{1, 1, MAP_CELL}});
    Check(support::PutFile(Folder + "/a.map", std::string(map.begin(), map.end())), "no map file");
    Check(support::PutFile(Folder + "/b.map", "ZANSO"), "no second file");
    Check(mkdir((Folder + "/dir").c_str(), 0700) == 0, "no folder");
    Check(symlink("a.map", (Folder + "/link.map").c_str()) == 0, "no link");
    struct stat status;
    Check(stat((Folder + "/a.map").c_str(), &status) == 0, "no map file");
    MapInode = status.st_ino;
    MapDevice = status.st_dev;
    Check(chdir(Folder.c_str()) == 0, "cannot enter the scratch folder");
    headless::UseOwnRuntimeDir();
    headless::Start({});
    Check(MainSurface() != 0, "the program did not start");
}

}  // namespace fuzz
