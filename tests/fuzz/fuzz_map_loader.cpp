// Feeds arbitrary bytes to LoadMapFile as the contents of the current file. The loader must
// keep the map size within the grids, leave every piece of state alone when it refuses a
// file, and take the cells of an accepted file exactly as they stand; the sanitizers catch
// any access outside the grids.
#include <sys/mman.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "document/map_file.h"
#include "document/map_grid.h"
#include "document/undo_journal.h"
#include "tests/fuzz/largest_input.h"

namespace {

// The input lives in an in-memory file, which LoadMapFile opens by its /proc path.
int InputFile = -1;

// Every piece of document state a load may touch, copied into buffers that are made once:
// the grids are large, and a fresh copy per input would cost more than the load itself.
struct Region {
    void* address;
    size_t size;
};
const Region STATE[] = {
    {MapGrid, sizeof(MapGrid)},          {SelectionMask, sizeof(SelectionMask)},
    {ClipGrid, sizeof(ClipGrid)},        {ClipMask, sizeof(ClipMask)},
    {UndoJournal, sizeof(UndoJournal)},  {&MapWidth, sizeof(MapWidth)},
    {&MapHeight, sizeof(MapHeight)},     {&UndoTop, sizeof(UndoTop)},
    {&UndoEmpty, sizeof(UndoEmpty)},     {&RedoEmpty, sizeof(RedoEmpty)},
    {&UndoWrapped, sizeof(UndoWrapped)},
};
std::vector<uint8_t> Saved[std::size(STATE)];

void SaveState()
{
    for (size_t i = 0; i < std::size(STATE); i++) {
        const uint8_t* p = static_cast<const uint8_t*>(STATE[i].address);
        Saved[i].assign(p, p + STATE[i].size);
    }
}

bool StateUnchanged()
{
    for (size_t i = 0; i < std::size(STATE); i++) {
        if (memcmp(Saved[i].data(), STATE[i].address, STATE[i].size) != 0) {
            return false;
        }
    }
    return true;
}

void Check(bool condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "fuzz_map_loader: %s\n", what);
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InputFile = memfd_create("map", 0);
    Check(InputFile >= 0, "memfd_create failed");
    snprintf(CurrentPath, sizeof(CurrentPath), "/proc/self/fd/%d", InputFile);
    InitUndoJournal();
    fuzz::ReportLargestInputAtExit("fuzz_map_loader");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::NoteInput(size);
    Check(ftruncate(InputFile, 0) == 0, "ftruncate failed");
    Check(pwrite(InputFile, data, size, 0) == static_cast<ssize_t>(size), "pwrite failed");

    SaveState();
    bool loaded = LoadMapFile();
    Check(MapWidth >= 0 && MapWidth <= MAP_MAX_SIDE, "width outside the grids");
    Check(MapHeight >= 0 && MapHeight <= MAP_MAX_SIDE, "height outside the grids");
    if (!loaded) {
        Check(StateUnchanged(), "a refused file changed the document");
        return 0;
    }
    Check(size >= MAP_FILE_HEADER_SIZE && memcmp(data, MAP_FILE_MAGIC, sizeof(MAP_FILE_MAGIC)) == 0,
          "a file without a header was accepted");
    size_t cells = size - MAP_FILE_HEADER_SIZE;
    for (int row = 0; row < MapHeight; row++) {
        for (int column = 0; column < MapWidth; column++) {
            size_t offset = static_cast<size_t>(row) * MapWidth + column;
            uint8_t expected = offset < cells ? data[MAP_FILE_HEADER_SIZE + offset] : 0;
            Check(MapGrid[row * MAP_MAX_SIDE + column] == expected, "a cell differs from the file");
        }
    }
    return 0;
}
