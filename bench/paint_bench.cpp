// The map paint at full HD against a memcpy of one frame of the same size; the benchmarks
// of other scenes use this paint as their bound.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/main_window.h"
#include "bench/bench_ratio.h"
#include "document/map_grid.h"
#include "palette/chip_bitmaps.h"
#include "platform/gdi/gdi_internal.h"
#include "tools/edit_mode.h"
#include "view/map_render.h"
#include "view/map_view.h"

namespace {

constexpr int FRAME_WIDTH = 1920;
constexpr int FRAME_HEIGHT = 1080;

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

// A 400 x 400 map with a chip in every cell, grid on, select mode, every cell selected,
// scrolled to the middle, painted into a window-sized 32-bit frame.
void PaintFullMap(benchmark::State& state)
{
    AppInstance = GetModuleHandleA(nullptr);
    LoadChipBitmaps();
    MapWidth = MAP_MAX_SIDE;
    MapHeight = MAP_MAX_SIDE;
    for (int index = 0; index < MAP_MAX_SIDE * MAP_MAX_SIDE; index++) {
        MapGrid[index] = (unsigned char)(index % 44 + 1);
        SelectionMask[index] = 1;
    }
    EditMode = MODE_SELECT;
    ShowGrid = 1;
    ScrollX = (MAP_MAX_SIDE * CELL_PITCH + 2 * VIEW_MARGIN - FRAME_WIDTH) / 2;
    ScrollY = (MAP_MAX_SIDE * CELL_PITCH + 2 * VIEW_MARGIN - FRAME_HEIGHT) / 2;

    // The frame's memory as a window of that size has it.
    gdi::FramePixels frame(FRAME_WIDTH * FRAME_HEIGHT);
    gdi::Surface surface{frame.data(), FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH};
    HDC windowDc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, {RECT{0, 0, FRAME_WIDTH, FRAME_HEIGHT}});
    for (auto _ : state) {
        PaintMap(windowDc, FRAME_WIDTH, FRAME_HEIGHT);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    gdi::DeleteSurfaceDC(windowDc);
    ReleaseChipBitmaps();
}
BENCHMARK(PaintFullMap)->Name("paint_full_map")->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(9);

}  // namespace

int main(int argc, char** argv)
{
    // Opening a popup menu costs no more than one paint of the whole view, opening the map size
    // dialog no more than two.
    return bench::RunWithBounds(argc, argv,
                                {{"paint_full_map", "memcpy_frame", 3.0},
                                 {"open_edit_popup", "paint_full_map", 1.0},
                                 {"open_map_size_dialog", "paint_full_map", 2.0},
                                 {"open_file_dialog", "paint_full_map", 3.0}});
}
