// Writing map files for tests and benchmarks, byte by byte in the file format.
#pragma once

#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace testmap {

struct MapCell {
    int column, row, chip;
};

// The bytes of a map file: the magic, width and height little-endian, then the rows.
inline std::vector<unsigned char> MapBytes(int width, int height, const std::vector<MapCell>& cells)
{
    std::vector<unsigned char> bytes = {'Z', 'A', 'N', 'S', 'O', 0};
    for (int value : {width, height}) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back((unsigned char)(value >> shift));
        }
    }
    std::vector<unsigned char> grid((size_t)width * height, 0);
    for (const MapCell& cell : cells) {
        grid[(size_t)cell.row * width + cell.column] = (unsigned char)cell.chip;
    }
    bytes.insert(bytes.end(), grid.begin(), grid.end());
    return bytes;
}

// Writes a map file named `name` into this process's scratch folder and returns its path.
inline std::string WriteMap(const std::string& name, int width, int height, const std::vector<MapCell>& cells)
{
    std::vector<unsigned char> bytes = MapBytes(width, height, cells);
    std::string path = support::ProcessScratch().Path(name);
    support::PutFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

}  // namespace testmap
