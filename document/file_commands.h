// The file commands New, Open, Save and Save As, the Open and Save As flows around the file
// dialogs, and the one way every caller loads a map from a path it was given.
#pragma once

#include <windows.h>

// The filter of both file dialogs: map files first, then all files.
extern const char MAP_FILE_FILTER[];
constexpr DWORD MAP_FILTER_INDEX = 1;

void OpenMapDialog(HWND owner);
// Returns true only when the map was written to the chosen file.
bool SaveMapAsDialog(HWND owner);

void NewCommand();
void OpenCommand();
void SaveCommand();
void SaveAsCommand();

// Appends ".map" to a path that holds no dot anywhere, when the map-file filter was chosen.
// False when the longer path would not fit in size characters; the path is then unchanged.
bool ApplyDefaultExtension(char* path, size_t size, DWORD filterIndex);

// How a failed load of a file that does not exist is treated.
enum class MissingFile {
    Keep,    // the name stays CurrentPath and the caption, quietly (a name typed for Open)
    Refuse,  // like any other failure (a dropped file)
};

// Makes path CurrentPath and loads it. A path that does not fit CurrentPath is refused
// without being cut short, and a file that cannot be loaded leaves the map as it was; both
// tell the user so, and CurrentPath and the caption return to what they were, so that a
// later Save cannot overwrite a file that is not a map.
bool LoadMapFromPath(const char* path, size_t length, MissingFile missing);
