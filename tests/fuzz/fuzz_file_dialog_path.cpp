// Types arbitrary bytes as the path into the Open or the Save As dialog (headless), shown by
// a small program of this target's own with the record the editor fills, and presses Enter.
// The dialog must hand back the path exactly as typed (taken in the folder it shows when it
// is not absolute) when it names no folder, fits the caller's buffer and, for Save As,
// names no existing file or the user agreed to replace it; it must open a folder that was
// typed and stay open, must refuse a path that does not fit with a message and stay open,
// and must never end the program; the sanitizers catch the rest. Nothing is written: the
// dialog only looks at files and folders.
//
// An input is a byte of choices (bit 0 Save As, bit 1 the all-files filter, bit 2 replace an
// existing file when asked) and then the typed bytes, up to the first zero byte.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <commdlg.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backend/headless/headless.h"
#include "tests/fuzz/largest_input.h"
#include "tests/fuzz/workers.h"
#include "tests/support/scratch.h"

namespace {

constexpr int IDC_FOLDER = 1091;
constexpr int IDC_NAME = 1152;
constexpr int BOX_TEXT = 0xFFFF;
constexpr UINT WM_SHOW_DIALOG = WM_APP + 1;
constexpr DWORD PATH_BUFFER = 260;
constexpr char FILTER[] = "マップファイル (*.map)\0*.map\0すべてのファイル (*.*)\0*.*\0";
constexpr char TOO_LONG_TEXT[] = "パスが長すぎます。";
constexpr char REPLACE_TEXT[] = " は既に存在します。";

std::string Folder;
HWND Owner = nullptr;

// What the program is asked to show, and what the dialog gave back.
bool Save = false;
DWORD FilterIndex = 1;
bool Shown = false;
BOOL Result = FALSE;
char File[PATH_BUFFER];
OPENFILENAMEA Record;

void Check(bool condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "fuzz_file_dialog_path: %s (scratch folder %s)\n", what, Folder.c_str());
        abort();
    }
}

void RemoveFolder()
{
    for (const char* name : {"a.map", "level1", "locked.map", "link.map"}) {
        unlink((Folder + "/" + name).c_str());
    }
    unlink((Folder + "/maps.old/level1.map").c_str());
    for (const char* name : {"maps.old", "dir"}) {
        rmdir((Folder + "/" + name).c_str());
    }
    rmdir(Folder.c_str());
}

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_SHOW_DIALOG) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    memset(File, 0, sizeof(File));
    memset(&Record, 0, sizeof(Record));
    Record.lStructSize = sizeof(Record);
    Record.hwndOwner = window;
    Record.lpstrFilter = FILTER;
    Record.nFilterIndex = FilterIndex;
    Record.lpstrFile = File;
    Record.nMaxFile = PATH_BUFFER;
    Record.Flags = OFN_HIDEREADONLY | (Save ? OFN_OVERWRITEPROMPT : 0);
    Result = Save ? GetSaveFileNameA(&Record) : GetOpenFileNameA(&Record);
    Shown = true;
    return 0;
}

int DialogProgram()
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.lpszClassName = "FuzzOwner";
    RegisterClassExA(&windowClass);
    Owner = CreateWindowExA(0, "FuzzOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                            nullptr, nullptr, nullptr, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

std::string TextOf(HWND window)
{
    int length = GetWindowTextLengthA(window);
    std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    text.resize(strlen(text.c_str()));
    return text;
}

// The text of the message box in front; empty when there is none.
std::string BoxText()
{
    HWND label = GetDlgItem(GetActiveWindow(), BOX_TEXT);
    return label != nullptr ? TextOf(label) : "";
}

bool IsFolderPath(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Something is at the path, a link to nothing included.
bool Exists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 || lstat(path.c_str(), &status) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::ReportLargestInputAtExit("fuzz_file_dialog_path");
    if (fuzz::OnlyStartsWorkers(argc, argv)) {
        return 0;
    }
    char name[] = "/tmp/zanso-fuzz-dialog-XXXXXX";
    Check(mkdtemp(name) != nullptr, "no scratch folder");
    Folder = name;
    atexit(RemoveFolder);
    // A map, a file without an extension, a read-only file, a link, a folder and a folder
    // with a dot in its name, so that short typed names reach each kind.
    Check(support::PutFile(Folder + "/a.map", "ZANSO") && support::PutFile(Folder + "/level1", "") &&
              support::PutFile(Folder + "/locked.map", "") &&
              chmod((Folder + "/locked.map").c_str(), 0444) == 0 &&
              symlink("a.map", (Folder + "/link.map").c_str()) == 0 &&
              mkdir((Folder + "/dir").c_str(), 0700) == 0 &&
              mkdir((Folder + "/maps.old").c_str(), 0700) == 0 &&
              support::PutFile(Folder + "/maps.old/level1.map", ""),
          "cannot fill the scratch folder");
    // The dialog starts in the current folder.
    Check(chdir(Folder.c_str()) == 0, "cannot enter the scratch folder");
    headless::UseOwnRuntimeDir();
    headless::StartWith(DialogProgram);
    Check(Owner != nullptr && !headless::Finished(), "the program did not start");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::NoteInput(size);
    if (size == 0) {
        return 0;
    }
    Save = (data[0] & 1) != 0;
    FilterIndex = (data[0] & 2) != 0 ? 2 : 1;
    bool replace = (data[0] & 4) != 0;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    bytes.resize(strnlen(bytes.c_str(), bytes.size()));

    Shown = false;
    PostMessageA(Owner, WM_SHOW_DIALOG, 0, 0);
    headless::RunUntilIdle();
    HWND dialog = GetActiveWindow();
    HWND name = GetDlgItem(dialog, IDC_NAME);
    Check(name != nullptr && GetFocus() == name, "the dialog did not open with the focus on the name");
    SetWindowTextA(name, bytes.c_str());
    // What the name box holds is what was typed.
    std::string typed = TextOf(name);
    headless::Key(VK_RETURN);

    std::string told = BoxText();
    if (told.find(REPLACE_TEXT) != std::string::npos) {
        headless::Key(replace ? 'Y' : 'N', headless::MOD_ALT);
    } else if (!told.empty()) {
        headless::Key(VK_RETURN);
    }
    Check(BoxText().empty(), "a message is still up");
    bool stayed = IsWindow(dialog);
    std::string left = stayed ? TextOf(name) : "";
    std::string shownFolder = stayed ? TextOf(GetDlgItem(dialog, IDC_FOLDER)) : "";
    if (stayed) {
        headless::Key(VK_ESCAPE);
    }
    Check(!headless::Finished(), "the dialog ended the program");
    Check(Shown && !IsWindow(dialog), "the dialog did not close");

    std::string path = !typed.empty() && typed[0] == '/' ? typed : Folder + "/" + typed;
    bool asked = told.find(REPLACE_TEXT) != std::string::npos;
    if (typed.empty()) {
        Check(told.empty() && stayed && !Result, "an empty name was answered");
    } else if (IsFolderPath(path)) {
        Check(told.empty() && stayed && !Result, "a typed folder was not opened");
        Check(left.empty(), "the name stays after its folder was opened");
        Check(IsFolderPath(shownFolder), "the dialog shows a folder that is none");
    } else if (path.size() >= PATH_BUFFER) {
        Check(told.find(TOO_LONG_TEXT) == 0 && stayed && !Result, "a path too long was not refused");
    } else if (Save && Exists(path)) {
        Check(asked, "an existing file was not asked about");
        Check(Result == (replace ? TRUE : FALSE), "the answer to the question was not followed");
    } else {
        Check(told.empty() && !stayed && Result, "a path that fits was not handed back");
    }
    if (Result) {
        Check(strnlen(File, sizeof(File)) < sizeof(File), "the path handed back has no end");
        Check(path == File, "the path handed back is not the path typed");
        size_t slash = path.find_last_of('/');
        Check(Record.nFileOffset == slash + 1, "the name's offset is wrong");
        Check(Record.nFilterIndex == FilterIndex, "the filter handed back is not the one chosen");
    } else {
        Check(File[0] == '\0', "a cancelled dialog wrote a path");
    }
    return 0;
}
