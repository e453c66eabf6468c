// The editing tools against bounds taken in the same run: the flood fill against a memcpy of
// the 160 000-byte map, and a move of a rubber band against one full paint of the view.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "app/main_window.h"
#include "bench/bench_ratio.h"
#include "document/map_grid.h"
#include "document/undo_journal.h"
#include "palette/chip_bitmaps.h"
#include "platform/gdi/gdi_internal.h"
#include "tools/edit_mode.h"
#include "tools/flood_fill.h"
#include "tools/pointer_edit.h"
#include "view/map_render.h"
#include "view/map_view.h"

namespace {

constexpr int SIDE = MAP_MAX_SIDE;
constexpr int FRAME_WIDTH = 1920;
constexpr int FRAME_HEIGHT = 1080;

void MemcpyMap(benchmark::State& state)
{
    std::vector<ChipNumber> source(MAP_CELL_COUNT, 0x5a);
    std::vector<ChipNumber> target(MAP_CELL_COUNT, 0);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MemcpyMap)->Name("memcpy_map")->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(9);

// Each iteration fills the area of the start cell with the value it did not hold, so that
// every iteration refills the same area without putting the buffer back in between.
void FillBuffer(benchmark::State& state, std::vector<ChipNumber> cells)
{
    ChipNumber start = cells[200 * SIDE + 200];
    ChipNumber other = start == 1 ? 2 : 1;
    bool toOther = true;
    for (auto _ : state) {
        FloodFillBuffer(cells.data(), 200, 200, SIDE, SIDE, toOther ? other : start);
        toOther = !toOther;
        benchmark::DoNotOptimize(cells.data());
        benchmark::ClobberMemory();
    }
}

std::vector<ChipNumber> Uniform()
{
    return std::vector<ChipNumber>(MAP_CELL_COUNT, 0);
}

// 15 % obstacle cells from a fixed seed; the start cell is kept open.
std::vector<ChipNumber> Obstacles()
{
    std::mt19937 random(12345);
    std::vector<ChipNumber> cells(MAP_CELL_COUNT);
    for (ChipNumber& cell : cells) {
        cell = random() % 100 < 15 ? 9 : 0;
    }
    cells[200 * SIDE + 200] = 0;
    return cells;
}

std::vector<ChipNumber> Checkerboard()
{
    std::vector<ChipNumber> cells(MAP_CELL_COUNT);
    for (int i = 0; i < MAP_CELL_COUNT; i++) {
        cells[i] = (i % SIDE + i / SIDE) % 2 == 0 ? 4 : 8;
    }
    return cells;
}

BENCHMARK_CAPTURE(FillBuffer, uniform, Uniform())
    ->Name("fill_buffer_uniform")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2)
    ->Repetitions(9);
BENCHMARK_CAPTURE(FillBuffer, obstacles, Obstacles())
    ->Name("fill_buffer_obstacles")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2)
    ->Repetitions(9);
BENCHMARK_CAPTURE(FillBuffer, checkerboard, Checkerboard())
    ->Name("fill_buffer_checkerboard")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2)
    ->Repetitions(9);

// The whole fill of a uniform 400 x 400 map: the working copy, the fill, and the write-back
// of all 160 000 cells through SetCell with their undo records.
void FloodFillMap(benchmark::State& state)
{
    MapWidth = SIDE;
    MapHeight = SIDE;
    memset(MapGrid, 0, sizeof(MapGrid));
    InitUndoJournal();
    int chip = 1;
    for (auto _ : state) {
        FloodFill(200, 200, chip);
        chip = chip == 1 ? 2 : 1;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FloodFillMap)
    ->Name("flood_fill_uniform")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2)
    ->Repetitions(9);

// A 400 x 400 map with a chip in every cell, a third of them selected, in select mode,
// scrolled to the middle, painted into a window-sized 32-bit frame; the band runs from the
// view's top-left cell to one of two cells near its bottom-right, in turn.
class BandScene {
public:
    BandScene() : frame_(FRAME_WIDTH * FRAME_HEIGHT)
    {
        AppInstance = GetModuleHandleA(nullptr);
        LoadChipBitmaps();
        MapWidth = SIDE;
        MapHeight = SIDE;
        for (int index = 0; index < MAP_CELL_COUNT; index++) {
            MapGrid[index] = (ChipNumber)(index % 44 + 1);
            SelectionMask[index] = index % 3 == 0 ? 1 : 0;
        }
        EditMode = MODE_SELECT;
        ShowGrid = 1;
        ScrollX = (SIDE * CELL_PITCH + 2 * VIEW_MARGIN - FRAME_WIDTH) / 2;
        ScrollY = (SIDE * CELL_PITCH + 2 * VIEW_MARGIN - FRAME_HEIGHT) / 2;
        BandAnchor = CellFromClient(0, 0);
        gdi::Surface surface{frame_.data(), FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH};
        dc_ = gdi::CreateSurfaceDC(surface, POINT{0, 0}, {RECT{0, 0, FRAME_WIDTH, FRAME_HEIGHT}});
        MoveBand(Corner(0));
    }
    ~BandScene()
    {
        gdi::DeleteSurfaceDC(dc_);
        ReleaseChipBitmaps();
    }
    CellPos Corner(int which) const
    {
        return CellFromClient(FRAME_WIDTH - 40 - 16 * which, FRAME_HEIGHT - 40);
    }
    void Paint() { PaintMap(dc_, FRAME_WIDTH, FRAME_HEIGHT, RECT{0, 0, FRAME_WIDTH, FRAME_HEIGHT}); }
    uint32_t* Frame() { return frame_.data(); }

private:
    gdi::FramePixels frame_;
    HDC dc_ = nullptr;
};

void PaintView(benchmark::State& state)
{
    BandScene scene;
    for (auto _ : state) {
        scene.Paint();
        benchmark::DoNotOptimize(scene.Frame());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PaintView)->Name("paint_view")->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(9);

void BandMove(benchmark::State& state)
{
    BandScene scene;
    int which = 1;
    for (auto _ : state) {
        MoveBand(scene.Corner(which));
        scene.Paint();
        which ^= 1;
        benchmark::DoNotOptimize(scene.Frame());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BandMove)->Name("band_move")->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(9);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunWithBounds(argc, argv,
                                {
                                    {"fill_buffer_uniform", "memcpy_map", 25.0},
                                    {"fill_buffer_obstacles", "memcpy_map", 170.0},
                                    {"fill_buffer_checkerboard", "memcpy_map", 2.0},
                                    {"flood_fill_uniform", "memcpy_map", 75.0},
                                    {"band_move", "paint_view", 1.2},
                                });
}
