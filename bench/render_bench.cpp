// zanso-render's speed on a 400 x 400 map of mixed cells: the full-size picture against
// libpng encoding the same pixels at its default settings, and a 256-pixel thumbnail against
// the full-size picture. Both sides run the whole command, from reading the map file to the
// renamed PNG on disk.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_ratio.h"
#include "document/map_grid.h"
#include "document/undo_journal.h"
#include "platform/backend/headless/headless.h"
#include "png/png_codec.h"
#include "render/map_picture.h"
#include "render/render_command.h"
#include "tests/support/map_files.h"

namespace {

// Every value the view draws, a fifth of the cells empty, as a hand-drawn map is.
const std::string& MixedMap()
{
    static const std::string path = [] {
        std::mt19937 random(400);
        std::vector<testmap::MapCell> cells;
        for (int row = 0; row < MAP_MAX_SIDE; row++) {
            for (int column = 0; column < MAP_MAX_SIDE; column++) {
                int pick = (int)(random() % 55);
                cells.push_back({column, row, pick < 44 ? pick + 1 : 0});
            }
        }
        return testmap::WriteMap("bench.map", MAP_MAX_SIDE, MAP_MAX_SIDE, cells);
    }();
    return path;
}

// The document as a new zanso-render process finds it: an empty grid and journal. Each run
// would otherwise first clear the previous run's map cell by cell into the journal, work the
// command never does.
void FreshDocument(benchmark::State& state)
{
    state.PauseTiming();
    std::fill(MapGrid, MapGrid + MAP_MAX_SIDE * MAP_MAX_SIDE, 0);
    InitUndoJournal();
    state.ResumeTiming();
}

int Render(const std::vector<std::string>& extra)
{
    std::vector<std::string> args = {"zanso-render", MixedMap(), support::ProcessScratch().Path("bench.png")};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    return RenderCommand((int)argv.size(), argv.data());
}

void LibpngDefaultEncode(benchmark::State& state)
{
    if (Render({}) != 0) {
        state.SkipWithError("the map did not render");
        return;
    }
    // The same pixels as the full-size picture, read back from it.
    std::string bytes = support::GetFile(support::ProcessScratch().Path("bench.png"));
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    pngcodec::Decode((const uint8_t*)bytes.data(), bytes.size(), &pixels, &width, &height);
    std::vector<uint8_t> png;
    for (auto _ : state) {
        pngcodec::EncodeWithLibpngDefaults(pixels.data(), width, height, (size_t)width, &png);
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = (double)png.size();
}
BENCHMARK(LibpngDefaultEncode)
    ->Name("libpng_default_encode")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9);

void RenderFull(benchmark::State& state)
{
    for (auto _ : state) {
        FreshDocument(state);
        if (Render({}) != 0) {
            state.SkipWithError("the map did not render");
            return;
        }
    }
    state.counters["bytes"] = (double)support::GetFile(support::ProcessScratch().Path("bench.png")).size();
}
BENCHMARK(RenderFull)->Name("render_full_png")->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(9);

void RenderThumbnail(benchmark::State& state)
{
    for (auto _ : state) {
        FreshDocument(state);
        if (Render({"--size", "256"}) != 0) {
            state.SkipWithError("the map did not render");
            return;
        }
    }
}
BENCHMARK(RenderThumbnail)
    ->Name("render_thumbnail_png")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->Repetitions(9);

}  // namespace

int main(int argc, char** argv)
{
    headless::Install();
    return bench::RunWithBounds(argc, argv,
                                {{"render_full_png", "libpng_default_encode", 0.25},
                                 {"render_thumbnail_png", "render_full_png", 0.02}});
}
