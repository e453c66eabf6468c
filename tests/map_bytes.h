// Writing map files for tests and benchmarks, byte by byte in the file format.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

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

// Writes a map file named `name` into a folder of this process's own under `folder`, since
// tests run in parallel processes; returns its path.
inline std::string WriteMap(const std::string& folder, const std::string& name, int width, int height,
                            const std::vector<MapCell>& cells)
{
    std::string own = folder + "zanso-" + std::to_string(getpid()) + "/";
    mkdir(own.c_str(), 0700);
    std::string path = own + name;
    std::vector<unsigned char> bytes = MapBytes(width, height, cells);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return path;
}

}  // namespace testmap
