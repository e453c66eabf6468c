// Map files: the format, the loader and the saver, the path of the current file and the
// caption that names it.
#pragma once

#include <windows.h>

#include <cstddef>

// The five letters and the zero byte that open every map file.
constexpr char MAP_FILE_MAGIC[6] = {'Z', 'A', 'N', 'S', 'O', '\0'};
constexpr int MAP_FILE_HEADER_SIZE = 14;

// A path from the file dialogs (259 characters at most) with ".map" appended, and its end.
constexpr size_t CURRENT_PATH_SIZE = 259 + 4 + 1;
extern char CurrentPath[CURRENT_PATH_SIZE];

// "Zanso", two spaces, and the file name in angle brackets; never shortened.
constexpr char MAP_CAPTION_PREFIX[] = "Zanso  <";
constexpr size_t MAP_CAPTION_SIZE = sizeof(MAP_CAPTION_PREFIX) - 1 + CURRENT_PATH_SIZE - 1 + 1 + 1;

// Loads the file named by CurrentPath. Returns false for a file that cannot be opened or is
// no map file, which leaves the map, its size, the selection and the journal as they were.
// A file that ends inside its cells loads with the rest empty; a read that fails part way
// through the cells also gives false, the map then holding what was read.
bool LoadMapFile();
// Saves the map to CurrentPath. Returns true only if the whole file reached the disk; on
// false the file that was there before is unchanged.
bool SaveMapFile();
// Names the file of CurrentPath in the main window's caption.
void UpdateTitle();
// Builds the caption for a path into a buffer of MAP_CAPTION_SIZE characters.
void FormatMapCaption(const char* path, char* caption);
