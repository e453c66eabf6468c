// The file commands and the Open and Save As flows. Every failure the user could mistake
// for success is told: a save that did not happen and a load that did not happen.
#include "document/file_commands.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>

#include "app/main_window.h"
#include "document/map_file.h"
#include "document/map_grid.h"
#include "document/map_size_dialog.h"

const char MAP_FILE_FILTER[] =
    "マップファイル (*.map)\0*.map\0"
    "すべてのファイル (*.*)\0*.*\0";

namespace {

constexpr char APP_CAPTION[] = "Zanso";
constexpr char LOAD_FAILED_TEXT[] = "ファイルを読み込めません";
constexpr char SAVE_FAILED_TEXT[] = "ファイルを保存できません";
constexpr char READ_ONLY_TEXT[] = "読み取り専用です。\nファイルを上書きしますか？";
constexpr char SAVE_QUESTION_TEXT[] = "編集中のデータを保存しますか？";
// The Save As dialog's own question before it replaces a file, and its caption.
constexpr char REPLACE_TEXT[] = " は既に存在します。\n上書きしますか？";
constexpr char REPLACE_CAPTION[] = "名前を付けて保存";
constexpr char MAP_EXTENSION[] = ".map";
// The dialogs' path buffer: a path of 259 characters and its end.
constexpr DWORD DIALOG_PATH_SIZE = 260;

// CurrentPath and the caption as they were before an attempt, to go back to when it fails.
struct SavedName {
    char path[CURRENT_PATH_SIZE];
    char caption[MAP_CAPTION_SIZE];

    SavedName()
    {
        memcpy(path, CurrentPath, sizeof(path));
        caption[0] = '\0';
        if (MainWindow != nullptr) {
            GetWindowTextA(MainWindow, caption, sizeof(caption));
        }
    }
    void Restore() const
    {
        memcpy(CurrentPath, path, sizeof(path));
        if (MainWindow != nullptr) {
            SendMessageA(MainWindow, WM_SETTEXT, 0, (LPARAM)caption);
        }
    }
};

// A path whose terminating zero is not within limit is refused too: the bytes after the
// limit belong to no one.
bool CopyIntoCurrentPath(const char* path, size_t limit)
{
    size_t length = strnlen(path, limit);
    if (length >= limit || length >= sizeof(CurrentPath)) {
        return false;
    }
    memcpy(CurrentPath, path, length);
    CurrentPath[length] = '\0';
    return true;
}

void FillDialogRecord(OPENFILENAMEA* ofn, HWND owner, char* file, DWORD flags)
{
    memset(ofn, 0, sizeof(*ofn));
    ofn->lStructSize = sizeof(*ofn);
    ofn->hwndOwner = owner;
    ofn->lpstrFilter = MAP_FILE_FILTER;
    ofn->nFilterIndex = MAP_FILTER_INDEX;
    ofn->lpstrFile = file;
    ofn->nMaxFile = DIALOG_PATH_SIZE;
    ofn->Flags = flags;
}

// Saves to CurrentPath; a failure is told and puts back the name of before the attempt.
bool SaveReporting(const SavedName& before)
{
    if (SaveMapFile()) {
        return true;
    }
    before.Restore();
    MessageBoxA(MainWindow, SAVE_FAILED_TEXT, APP_CAPTION, MB_OK | MB_ICONWARNING);
    return false;
}

}  // namespace

bool ApplyDefaultExtension(char* path, size_t size, DWORD filterIndex)
{
    size_t length = strnlen(path, size);
    if (filterIndex != MAP_FILTER_INDEX || memchr(path, '.', length) != nullptr) {
        return true;
    }
    if (length + sizeof(MAP_EXTENSION) > size) {
        return false;
    }
    memcpy(path + length, MAP_EXTENSION, sizeof(MAP_EXTENSION));
    return true;
}

bool LoadMapFromPath(const char* path, size_t length, MissingFile missing)
{
    SavedName before;
    if (CopyIntoCurrentPath(path, length)) {
        if (LoadMapFile()) {
            return true;
        }
        if (missing == MissingFile::Keep && GetFileAttributesA(CurrentPath) == INVALID_FILE_ATTRIBUTES) {
            return false;
        }
    }
    before.Restore();
    // A load asked for by another process answers it before the box waits for the user.
    ReplyMessage(0);
    MessageBoxA(MainWindow, LOAD_FAILED_TEXT, APP_CAPTION, MB_OK);
    return false;
}

void OpenMapDialog(HWND owner)
{
    char file[CURRENT_PATH_SIZE] = {};
    OPENFILENAMEA ofn;
    FillDialogRecord(&ofn, owner, file, OFN_HIDEREADONLY);
    if (!GetOpenFileNameA(&ofn)) {
        return;
    }
    // The buffer has room beyond the dialog's 260 characters for the extension.
    ApplyDefaultExtension(file, sizeof(file), ofn.nFilterIndex);
    LoadMapFromPath(file, sizeof(file), MissingFile::Keep);
}

bool SaveMapAsDialog(HWND owner)
{
    char file[CURRENT_PATH_SIZE] = {};
    OPENFILENAMEA ofn;
    FillDialogRecord(&ofn, owner, file, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    if (!GetSaveFileNameA(&ofn)) {
        return false;
    }
    SavedName before;
    size_t typed = strlen(file);
    ApplyDefaultExtension(file, sizeof(file), ofn.nFilterIndex);
    // The dialog asked about the name as typed; a file that only the added extension names
    // would otherwise be replaced without a question. It is asked as the dialog asks.
    if (strlen(file) != typed && GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES) {
        char question[CURRENT_PATH_SIZE + sizeof(REPLACE_TEXT)];
        snprintf(question, sizeof(question), "%s%s", file + ofn.nFileOffset, REPLACE_TEXT);
        if (MessageBoxA(MainWindow, question, REPLACE_CAPTION, MB_YESNO | MB_ICONWARNING) != IDYES) {
            return false;
        }
    }
    if (!CopyIntoCurrentPath(file, sizeof(file))) {
        MessageBoxA(MainWindow, SAVE_FAILED_TEXT, APP_CAPTION, MB_OK | MB_ICONWARNING);
        return false;
    }
    DWORD attributes = GetFileAttributesA(CurrentPath);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        if (MessageBoxA(MainWindow, READ_ONLY_TEXT, APP_CAPTION, MB_YESNO | MB_ICONWARNING) != IDYES) {
            CurrentPath[0] = '\0';
            return false;
        }
    }
    return SaveReporting(before);
}

void NewCommand()
{
    int answer = MessageBoxA(MainWindow, SAVE_QUESTION_TEXT, APP_CAPTION, MB_YESNOCANCEL);
    if (answer == IDCANCEL) {
        return;
    }
    // Clearing a map whose save did not happen would lose it.
    if (answer == IDYES && !SaveMapAsDialog(MainWindow)) {
        return;
    }
    ShowMapSizeDialog();
    ClearSelection();
    ClearMap();
}

void OpenCommand()
{
    OpenMapDialog(MainWindow);
}

void SaveCommand()
{
    if (CurrentPath[0] == '\0') {
        SaveMapAsDialog(MainWindow);
        return;
    }
    SavedName before;
    SaveReporting(before);
}

void SaveAsCommand()
{
    SaveMapAsDialog(MainWindow);
}
