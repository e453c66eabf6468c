// Opening the Open dialog on a folder of 10 000 files, from the call until the display has
// been handed the dialog's first frame, with every control painted and the list showing a
// screenful of the folder's names; the run's bound is three paints of the full-HD map view.
// The rest of the folder is read after that frame, while the dialog is open, and is not
// part of the figure.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <commdlg.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "document/file_commands.h"
#include "platform/backend/headless/headless.h"

namespace {

constexpr int FILE_COUNT = 10000;
constexpr int FILE_LIST = 1120;

using Clock = std::chrono::steady_clock;

// The headless display with a watch on the frames: it notes when the first frame of a
// dialog's surface is presented.
class FirstDialogFrame final : public backend::Backend {
public:
    explicit FirstDialogFrame(backend::Backend* display) : display_(display) {}

    void Arm() { presented_ = false; }
    bool Presented() const { return presented_; }
    Clock::time_point PresentedAt() const { return presentedAt_; }

    bool Init(std::string* error) override { return display_->Init(error); }
    void Shutdown() override { display_->Shutdown(); }
    backend::SurfaceId CreateSurface(const backend::SurfaceDesc& desc) override
    {
        backend::SurfaceId id = display_->CreateSurface(desc);
        kinds_[id] = desc.kind;
        return id;
    }
    void DestroySurface(backend::SurfaceId id) override
    {
        kinds_.erase(id);
        display_->DestroySurface(id);
    }
    void MoveSurface(backend::SurfaceId id, int x, int y, int width, int height) override
    {
        display_->MoveSurface(id, x, y, width, height);
    }
    void ShowSurface(backend::SurfaceId id, bool show) override { display_->ShowSurface(id, show); }
    void SetTitle(backend::SurfaceId id, const std::string& title) override { display_->SetTitle(id, title); }
    void SetIcon(backend::SurfaceId id, const uint32_t* argb, int width, int height) override
    {
        display_->SetIcon(id, argb, width, height);
    }
    void Present(backend::SurfaceId id, const uint32_t* pixels, int width, int height, int stride,
                 const std::vector<backend::Rect>& dirty) override
    {
        display_->Present(id, pixels, width, height, stride, dirty);
        if (!presented_ && kinds_[id] == backend::SurfaceKind::Dialog) {
            presented_ = true;
            presentedAt_ = Clock::now();
        }
    }
    uint32_t* SurfaceMemory(backend::SurfaceId id, int width, int height, int* stride) override
    {
        return display_->SurfaceMemory(id, width, height, stride);
    }
    void SetCursor(const uint32_t* argb, int width, int height, int hotX, int hotY) override
    {
        display_->SetCursor(argb, width, height, hotX, hotY);
    }
    void Raise(backend::SurfaceId id) override { display_->Raise(id); }
    void EnableSurface(backend::SurfaceId id, bool enabled) override { display_->EnableSurface(id, enabled); }
    void ScreenSize(int* width, int* height) override { display_->ScreenSize(width, height); }
    void PointerPosition(int* x, int* y) override { display_->PointerPosition(x, y); }
    void EnableTextInput(bool enable) override { display_->EnableTextInput(enable); }
    bool OffersDesktopServices() override { return display_->OffersDesktopServices(); }
    backend::Rect PopupArea(backend::SurfaceId owner) override { return display_->PopupArea(owner); }
    void SetTextInputArea(backend::SurfaceId id, const backend::Rect& area) override
    {
        display_->SetTextInputArea(id, area);
    }
    bool SetClipboardText(const std::string& text) override { return display_->SetClipboardText(text); }
    bool GetClipboardText(std::string* text) override { return display_->GetClipboardText(text); }
    bool WaitEvent(backend::Event* event, int timeoutMs, const std::vector<int>& extraFds) override
    {
        return display_->WaitEvent(event, timeoutMs, extraFds);
    }
    uint32_t Ticks() override { return display_->Ticks(); }

private:
    backend::Backend* display_;
    std::map<backend::SurfaceId, backend::SurfaceKind> kinds_;
    bool presented_ = false;
    Clock::time_point presentedAt_;
};

// The rows the list showed when the dialog first ran idle, and how many of them were filled.
int ListRows = 0;
int ListEntries = 0;

// The owner ends the dialog the moment its loop first runs idle, which is after the dialog's
// first frame has been presented and before any more of the folder is read.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENTERIDLE) {
        HWND dialog = (HWND)lParam;
        HWND list = GetDlgItem(dialog, FILE_LIST);
        RECT r = {};
        GetClientRect(list, &r);
        LRESULT rowHeight = SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
        ListRows = rowHeight > 0 ? (int)((r.bottom - r.top) / rowHeight) : 0;
        ListEntries = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
        EndDialog(dialog, 0);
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
    FirstDialogFrame display(headless::Install());
    backend::Select(&display);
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
        display.Arm();
        Clock::time_point start = Clock::now();
        GetOpenFileNameA(&ofn);
        if (CommDlgExtendedError() != 0 || !display.Presented()) {
            state.SkipWithError("the dialog did not open");
            break;
        }
        if (ListRows <= 0 || ListEntries < ListRows) {
            state.SkipWithError("the dialog's first frame did not show a screenful of names");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(display.PresentedAt() - start).count());
    }
    DestroyWindow(owner);
    RemoveFolder(folder);
    headless::Install();
}
BENCHMARK(OpenFileDialog)
    ->Name("open_file_dialog")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.3)
    ->Repetitions(9);

}  // namespace
