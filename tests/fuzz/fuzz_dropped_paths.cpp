// Drops files with arbitrary bytes as their paths, of any length, on the map view of the
// running program (headless), so that they travel as a display hands them over: the window
// manager's WM_DROPFILES, DragQueryFileA and the view's drop handling. The program must go
// on running, must open the first dropped file exactly when that path, whole, names a map
// file, and must otherwise keep its current file and say that the file cannot be read;
// the sanitizers catch the rest.
//
// An input is a count and then length-prefixed paths: byte 0 gives 1 to 4 paths, then each
// path is two bytes of length (little-endian) and that many bytes, cut at the input's end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/largest_input.h"
#include "tests/fuzz/scratch_program.h"
#include "tests/fuzz/workers.h"
#include "tests/support/layout.h"

namespace {

using fuzz::Check;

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::ReportLargestInputAtExit("fuzz_dropped_paths");
    if (!fuzz::OnlyStartsWorkers(argc, argv)) {
        fuzz::StartProgramInScratch("fuzz_dropped_paths");
    }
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
    headless::DropFiles(fuzz::MainSurface(), layout::VIEW_LEFT + 40, layout::VIEW_TOP + 40, paths);
    std::string told = fuzz::BoxText();
    if (!told.empty()) {
        headless::Key(VK_RETURN);
    }
    Check(!headless::Finished(), "a drop ended the program");
    Check(fuzz::BoxText().empty(), "a message is still up");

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
    if (fuzz::NamesTheMap(*first) && first->size() < CURRENT_PATH_SIZE) {
        Check(told.empty(), "the map was refused");
        Check(*first == CurrentPath, "the map was opened under another name");
        Check(fuzz::HoldsTheMap(), "the map was not loaded");
    } else {
        Check(told == fuzz::LOAD_FAILED_TEXT, "a file that cannot be read was not told");
        Check(before == CurrentPath, "a refused file changed the current file");
    }
    return 0;
}
