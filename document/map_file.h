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

// Loads the file named by CurrentPath. Returns false for a file that cannot be opened, whose
// reading fails, or that is no map file, which leaves the map, its size, the selection and the
// journal as they were. A file that ends inside its cells loads with the rest empty.
bool LoadMapFile();
// Why the last LoadMapFile gave false, for callers that tell the user in words.
enum MapLoadProblem { MAP_LOADED, MAP_CANNOT_OPEN, MAP_NOT_A_MAP, MAP_SIZE_OUT_OF_RANGE, MAP_READ_FAILED };
extern MapLoadProblem LastMapLoadProblem;
// Saves the map to CurrentPath. Returns true only if the whole file reached the disk.
//
// The new content goes into a new file in the target's folder, without a name where the
// file system allows it and otherwise under the target's name, ".~zanso" and a random
// number; it is flushed, and only then takes the target's place by a rename, after which
// the folder is flushed too. This path survives anything, a crash or a power cut at any
// moment included: the target is always the complete previous file or the complete new
// one, and on false it is the previous file unchanged. What an interrupted save can leave
// is one such named file, which the next save of the same target removes before it
// writes; a save running at the same time for the same target can be made to fail by it,
// and then also leaves the target as it was.
//
// Only where the folder refuses new files but the target may be written is the target
// written where it stands. That path first reserves all the space the new content needs,
// so a full disk, or a file system that cannot reserve space, gives false with the file
// unchanged. It does not survive a crash or a failing write part way through: the file
// may then hold new bytes followed by old ones.
//
// Through a symbolic link the file the link names is written and the link stays; a link
// whose file does not exist yet gets that file, which is removed again if the save fails.
bool SaveMapFile();
// Names the file of CurrentPath in the main window's caption.
void UpdateTitle();
// Builds the caption for a path into a buffer of MAP_CAPTION_SIZE characters.
void FormatMapCaption(const char* path, char* caption);
