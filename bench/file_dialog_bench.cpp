// Opening the Open dialog on a folder of 10 000 files, from the call until its first paint
// has been presented with the list filled and sorted; the run's bound is three paints of the
// full-HD map view.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <commdlg.h>

#include <cstdio>
#include <string>

#include "document/file_commands.h"
#include "platform/backend/headless/headless.h"

namespace {

constexpr int FILE_COUNT = 10000;

// The owner ends the dialog the moment its loop first runs idle, which is after the dialog's
// first paint has been presented.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENTERIDLE) {
        EndDialog((HWND)lParam, 0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A folder of map files and a few others, in an order unlike the sorted one.
std::string MakeFolder()
{
    char name[] = "/tmp/zanso-file-dialog-bench-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        return "";
    }
    for (int i = 0; i < FILE_COUNT; i++) {
        char file[96];
        int key = (i * 7919) % FILE_COUNT;
        std::snprintf(file, sizeof(file), "%s/%s%05d.%s", name, key % 3 == 0 ? "Level" : "level", key,
                      key % 10 == 0 ? "txt" : "map");
        if (FILE* f = std::fopen(file, "wb")) {
            std::fclose(f);
        }
    }
    return name;
}

void RemoveFolder(const std::string& folder)
{
    for (int i = 0; i < FILE_COUNT; i++) {
        char file[96];
        std::snprintf(file, sizeof(file), "%s/%s%05d.%s", folder.c_str(), i % 3 == 0 ? "Level" : "level", i,
                      i % 10 == 0 ? "txt" : "map");
        unlink(file);
    }
    rmdir(folder.c_str());
}

void OpenFileDialog(benchmark::State& state)
{
    headless::Install();
    std::string folder = MakeFolder();
    if (folder.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "BenchFileOwner";
    RegisterClassExA(&wc);
    HWND owner = CreateWindowExA(0, "BenchFileOwner", "Zanso", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1920,
                                 1080, nullptr, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        char file[260] = {};
        OPENFILENAMEA ofn = {};
        ofn.lStructSize = sizeof(ofn);
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = MAP_FILE_FILTER;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof(file);
        ofn.lpstrInitialDir = folder.c_str();
        ofn.Flags = OFN_HIDEREADONLY;
        GetOpenFileNameA(&ofn);
        if (CommDlgExtendedError() != 0) {
            state.SkipWithError("the dialog did not open");
            break;
        }
    }
    DestroyWindow(owner);
    RemoveFolder(folder);
}
BENCHMARK(OpenFileDialog)
    ->Name("open_file_dialog")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.3)
    ->Repetitions(9);

}  // namespace
