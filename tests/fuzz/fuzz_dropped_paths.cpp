// Drops files with arbitrary bytes as their paths, of any length, on the map view of the
// running program (headless), so that they travel as a display hands them over: the window
// manager's WM_DROPFILES, DragQueryFileA and the view's drop handling. The program must go
// on running, must open the first dropped file exactly when that path, whole, names a map
// file, and must otherwise keep its current file and say that the file cannot be read;
// the sanitizers catch the rest.
//
// An input is a count and then length-prefixed paths: byte 0 gives 1 to 4 paths, then each
// path is two bytes of length (little-endian) and that many bytes, cut at the input's end.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "document/map_file.h"
#include "document/map_grid.h"
#include "platform/backend/headless/headless.h"
#include "tests/fuzz/largest_input.h"
#include "tests/support/layout.h"
#include "tests/support/map_files.h"

namespace {

constexpr int BOX_TEXT = 0xFFFF;
constexpr int MAP_SIDE = 12;

// The scratch folder the program runs in, so that short relative paths reach its files: a
// map file, a file that is no map, a folder and a link to the map.
std::string Folder;
ino_t MapInode = 0;
dev_t MapDevice = 0;

void Check(bool condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "fuzz_dropped_paths: %s (scratch folder %s)\n", what, Folder.c_str());
        abort();
    }
}

void RemoveFolder()
{
    for (const char* name : {"a.map", "b.map", "link.map", "dir"}) {
        std::string path = Folder + "/" + name;
        if (unlink(path.c_str()) != 0) {
            rmdir(path.c_str());
        }
    }
    rmdir(Folder.c_str());
}

backend::SurfaceId MainSurface()
{
    for (const headless::SurfaceInfo& info : headless::Surfaces()) {
        if (info.kind == backend::SurfaceKind::Normal && info.visible) {
            return info.id;
        }
    }
    return 0;
}

std::vector<std::string> Paths(const uint8_t* data, size_t size)
{
    std::vector<std::string> paths;
    if (size == 0) {
        return paths;
    }
    int count = 1 + data[0] % 4;
    size_t at = 1;
    for (int i = 0; i < count; i++) {
        size_t length = 0;
        if (at + 2 <= size) {
            length = data[at] | static_cast<size_t>(data[at + 1]) << 8;
            at += 2;
        } else {
            at = size;
        }
        length = std::min(length, size - at);
        paths.emplace_back(reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    return paths;
}

// Whether the path, taken whole, names the map file.
bool NamesTheMap(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && status.st_ino == MapInode && status.st_dev == MapDevice;
}

std::string BoxText()
{
    HWND label = GetDlgItem(GetActiveWindow(), BOX_TEXT);
    char text[256] = {};
    if (label != nullptr) {
        GetWindowTextA(label, text, sizeof(text));
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char name[] = "/tmp/zanso-fuzz-drop-XXXXXX";
    Check(mkdtemp(name) != nullptr, "no scratch folder");
    Folder = name;
    atexit(RemoveFolder);
    fuzz::ReportLargestInputAtExit("fuzz_dropped_paths");
    std::vector<unsigned char> map = testmap::MapBytes(MAP_SIDE, MAP_SIDE, {{1, 1, 5}});
    Check(support::PutFile(Folder + "/a.map", std::string(map.begin(), map.end())), "no map file");
    Check(support::PutFile(Folder + "/b.map", "ZANSO"), "no second file");
    Check(mkdir((Folder + "/dir").c_str(), 0700) == 0, "no folder");
    Check(symlink("a.map", (Folder + "/link.map").c_str()) == 0, "no link");
    struct stat status;
    Check(stat((Folder + "/a.map").c_str(), &status) == 0, "no map file");
    MapInode = status.st_ino;
    MapDevice = status.st_dev;
    Check(chdir(Folder.c_str()) == 0, "cannot enter the scratch folder");
    headless::Start({});
    Check(MainSurface() != 0, "the program did not start");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::NoteInput(size);
    std::vector<std::string> paths = Paths(data, size);
    if (paths.empty()) {
        return 0;
    }
    std::string before = CurrentPath;
    namespace layout = support::layout;
    headless::DropFiles(MainSurface(), layout::VIEW_LEFT + 40, layout::VIEW_TOP + 40, paths);
    std::string told = BoxText();
    if (!told.empty()) {
        headless::Key(VK_RETURN);
    }
    Check(!headless::Finished(), "a drop ended the program");
    Check(BoxText().empty(), "a message is still up");

    // A path with a zero byte in it cannot be handed out whole, and an empty one names no
    // file; such paths are left out of the drop, and the first of the others is opened.
    const std::string* first = nullptr;
    for (const std::string& p : paths) {
        if (!p.empty() && p.find('\0') == std::string::npos) {
            first = &p;
            break;
        }
    }
    if (first == nullptr) {
        Check(told.empty(), "a drop of no usable file was answered");
        Check(before == CurrentPath, "a drop of no usable file changed the current file");
        return 0;
    }
    if (NamesTheMap(*first) && first->size() < CURRENT_PATH_SIZE) {
        Check(told.empty(), "the map was refused");
        Check(*first == CurrentPath, "the map was opened under another name");
        Check(MapWidth == MAP_SIDE && MapHeight == MAP_SIDE && MapGrid[1 * MAP_MAX_SIDE + 1] == 5,
              "the map was not loaded");
    } else {
        Check(told == "ファイルを読み込めません", "a file that cannot be read was not told");
        Check(before == CurrentPath, "a refused file changed the current file");
    }
    return 0;
}
