// The map view's composing and its whole paint against a memcpy of one full-HD 24-bit frame,
// on the program's one thread, in the scenes a user meets: a mixed map in select mode with a
// selection and a rubber band, the same map in draw mode and a map with a chip in every cell,
// each with the view filling a frame of its own size and at its real place in the main window,
// and scrolled to where maps open, to an odd position and to the middle. The composing of the
// whole view into its bitmap is the figure that counts, the worst scene of all; the whole
// paint adds the one copy of that bitmap to the window. The full map scrolled to the middle and
// painted into a frame of its own size is kept as the best case; the benchmarks of
// other scenes use it as their bound. CPU times are those of the whole process.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "bench/bench_ratio.h"
#include "document/map_grid.h"
#include "palette/chip_bitmaps.h"
#include "platform/gdi/gdi_internal.h"
#include "tests/support/layout.h"
#include "tools/edit_mode.h"
#include "view/map_compose.h"
#include "view/map_render.h"
#include "view/map_view.h"

namespace {

constexpr int FRAME_WIDTH = 1920;
constexpr int FRAME_HEIGHT = 1080;
constexpr int CONTENT_SIDE = MAP_MAX_SIDE * CELL_PITCH + 2 * VIEW_MARGIN;

void MemcpyFrame(benchmark::State& state)
{
    std::vector<unsigned char> source(FRAME_WIDTH * FRAME_HEIGHT * 3, 0x5a);
    std::vector<unsigned char> target(source.size(), 0);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MemcpyFrame)->Name("memcpy_frame")->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(9);

enum class MapKind { Mixed, Full };

void FillMap(MapKind kind)
{
    MapWidth = MAP_MAX_SIDE;
    MapHeight = MAP_MAX_SIDE;
    std::mt19937 random(11);
    for (int index = 0; index < MAP_MAX_SIDE * MAP_MAX_SIDE; index++) {
        if (kind == MapKind::Full) {
            MapGrid[index] = (unsigned char)(index % 44 + 1);
            SelectionMask[index] = 1;
        } else {
            // 30 % empty cells, the rest any chip; 15 % of all cells selected.
            MapGrid[index] = random() % 100 < 30 ? 0 : (unsigned char)(random() % 44 + 1);
            SelectionMask[index] = random() % 100 < 15 ? 1 : 0;
        }
    }
}

// A rubber band of 40 x 25 cells near the top-left corner of what the view shows, as a user
// drags one out from a point of the view.
void DrawBand()
{
    const int firstColumn = ScrollX / CELL_PITCH + 5, firstRow = ScrollY / CELL_PITCH + 4;
    for (int row = firstRow; row < firstRow + 25; row++) {
        for (int column = firstColumn; column < firstColumn + 40; column++) {
            SelectionMask[row * MAP_MAX_SIDE + column] |= BAND_MARK;
        }
    }
}

// The frame's memory as the display has it: a shared-memory segment of ordinary pages, as
// the X server's shared image behind a window is.
class SharedFrame {
public:
    SharedFrame()
    {
        id_ = shmget(IPC_PRIVATE, size_t(FRAME_WIDTH) * FRAME_HEIGHT * 4, IPC_CREAT | 0600);
        if (id_ >= 0) {
            void* memory = shmat(id_, nullptr, 0);
            pixels_ = memory == reinterpret_cast<void*>(-1) ? nullptr : static_cast<uint32_t*>(memory);
            // Removed now, the segment lives until it is detached.
            shmctl(id_, IPC_RMID, nullptr);
        }
    }
    ~SharedFrame()
    {
        if (pixels_ != nullptr) {
            shmdt(pixels_);
        }
    }
    SharedFrame(const SharedFrame&) = delete;
    SharedFrame& operator=(const SharedFrame&) = delete;
    uint32_t* data() { return pixels_; }

private:
    int id_ = -1;
    uint32_t* pixels_ = nullptr;
};

struct Scene {
    // Composing alone, into a bitmap like the view's own, or the whole paint: the same
    // composing and the copy to the window.
    bool composeOnly;
    MapKind map;
    int mode;
    bool band;
    bool inWindow;  // the view at its place in the main window, below the menu bar and palette
    enum Scroll { Origin, Odd, Middle } scroll;
};

void PaintScene(benchmark::State& state, Scene scene)
{
    AppInstance = GetModuleHandleA(nullptr);
    LoadChipBitmaps();
    FillMap(scene.map);
    EditMode = scene.mode;
    ShowGrid = 1;

    namespace layout = support::layout;
    const int paletteHeight = layout::PaletteHeight(FRAME_WIDTH);
    const int viewLeft = scene.inWindow ? layout::VIEW_EDGE : 0;
    const int viewTop = scene.inWindow ? layout::MENU_BAR_HEIGHT + paletteHeight + layout::VIEW_EDGE : 0;
    const int viewWidth =
        scene.inWindow ? FRAME_WIDTH - 2 * layout::VIEW_EDGE - layout::SCROLL_BAR : FRAME_WIDTH;
    const int viewHeight =
        scene.inWindow ? FRAME_HEIGHT - viewTop - layout::VIEW_EDGE - layout::SCROLL_BAR : FRAME_HEIGHT;
    switch (scene.scroll) {
    case Scene::Origin:
        ScrollX = ScrollY = 0;
        break;
    case Scene::Odd:
        ScrollX = 7;
        ScrollY = 13;
        break;
    case Scene::Middle:
        ScrollX = (CONTENT_SIDE - viewWidth) / 2;
        ScrollY = (CONTENT_SIDE - viewHeight) / 2;
        break;
    }
    if (scene.band) {
        DrawBand();
    }

    if (scene.composeOnly) {
        void* bits = nullptr;
        HBITMAP bitmap = CreateOffscreenBitmap(viewWidth, viewHeight, 32, &bits);
        if (bitmap == nullptr) {
            state.SkipWithError("no bitmap");
            ReleaseChipBitmaps();
            return;
        }
        // The view's bitmap runs bottom-up, as this one does.
        uint32_t* firstRow = static_cast<uint32_t*>(bits) + ptrdiff_t(viewHeight - 1) * viewWidth;
        for (auto _ : state) {
            ComposeMap(firstRow, -ptrdiff_t(viewWidth), RECT{0, 0, viewWidth, viewHeight}, ScrollX, ScrollY);
            benchmark::DoNotOptimize(bits);
            benchmark::ClobberMemory();
        }
        DeleteObject(bitmap);
        ReleaseChipBitmaps();
        return;
    }
    SharedFrame frame;
    if (frame.data() == nullptr) {
        state.SkipWithError("no shared memory");
        return;
    }
    gdi::Surface surface{frame.data(), FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH};
    HDC windowDc =
        gdi::CreateSurfaceDC(surface, POINT{viewLeft, viewTop},
                             {RECT{viewLeft, viewTop, viewLeft + viewWidth, viewTop + viewHeight}});
    for (auto _ : state) {
        PaintMap(windowDc, viewWidth, viewHeight, RECT{0, 0, viewWidth, viewHeight});
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    gdi::DeleteSurfaceDC(windowDc);
    ReleaseChipBitmaps();
}

// The scenes by name, each paired with its bound below.
std::vector<std::string> RegisterScenes()
{
    struct MapCase {
        const char* name;
        MapKind map;
        int mode;
        bool band;
    };
    const MapCase maps[] = {{"mixed_select", MapKind::Mixed, MODE_SELECT, true},
                            {"mixed_draw", MapKind::Mixed, MODE_DRAW, false},
                            {"full_select", MapKind::Full, MODE_SELECT, false}};
    const std::pair<const char*, bool> places[] = {{"frame", false}, {"window", true}};
    const std::pair<const char*, Scene::Scroll> scrolls[] = {
        {"0_0", Scene::Origin}, {"7_13", Scene::Odd}, {"middle", Scene::Middle}};
    std::vector<std::string> names;
    for (bool composeOnly : {true, false}) {
        for (const MapCase& m : maps) {
            for (const auto& place : places) {
                for (const auto& scroll : scrolls) {
                    std::string name = std::string(composeOnly ? "compose_" : "paint_") + m.name + "_" +
                                       place.first + "_" + scroll.first;
                    Scene scene{composeOnly, m.map, m.mode, m.band, place.second, scroll.second};
                    benchmark::RegisterBenchmark(
                        name.c_str(), [scene](benchmark::State& state) { PaintScene(state, scene); })
                        ->Unit(benchmark::kMicrosecond)
                        ->MinTime(0.3)
                        ->Repetitions(9)
                        ->MeasureProcessCPUTime()
                        ->UseRealTime();
                    names.push_back(name);
                }
            }
        }
    }
    return names;
}

// The best case: a chip in every cell, grid on, select mode, every cell selected, scrolled to
// the middle, painted into a 32-bit frame of the view's own size.
void PaintBestCase(benchmark::State& state)
{
    AppInstance = GetModuleHandleA(nullptr);
    LoadChipBitmaps();
    FillMap(MapKind::Full);
    EditMode = MODE_SELECT;
    ShowGrid = 1;
    ScrollX = (CONTENT_SIDE - FRAME_WIDTH) / 2;
    ScrollY = (CONTENT_SIDE - FRAME_HEIGHT) / 2;

    gdi::FramePixels frame(FRAME_WIDTH * FRAME_HEIGHT);
    gdi::Surface surface{frame.data(), FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH};
    HDC windowDc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, {RECT{0, 0, FRAME_WIDTH, FRAME_HEIGHT}});
    for (auto _ : state) {
        PaintMap(windowDc, FRAME_WIDTH, FRAME_HEIGHT, RECT{0, 0, FRAME_WIDTH, FRAME_HEIGHT});
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    gdi::DeleteSurfaceDC(windowDc);
    ReleaseChipBitmaps();
}
BENCHMARK(PaintBestCase)
    ->Name("paint_best_case")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.3)
    ->Repetitions(9)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // Every scene a user meets composes the whole view within two frame copies, and its whole
    // paint, with the copy of the view's 32-bit bitmap to the window, within two more. Opening
    // a popup menu costs no more than one paint of the whole view in the best case, opening the
    // map size dialog no more than two, opening the file dialog no more than three.
    std::vector<bench::RatioBound> bounds;
    for (const std::string& name : RegisterScenes()) {
        const bool compose = name.rfind("compose_", 0) == 0;
        bounds.push_back({name, "memcpy_frame", compose ? 2.0 : 4.0, compose ? "compose" : "paint"});
    }
    bounds.push_back({"paint_best_case", "memcpy_frame", 4.0});
    bounds.push_back({"open_edit_popup", "paint_best_case", 1.0});
    bounds.push_back({"open_map_size_dialog", "paint_best_case", 2.0});
    bounds.push_back({"open_file_dialog", "paint_best_case", 3.0});
    return bench::RunWithBounds(argc, argv, bounds);
}
