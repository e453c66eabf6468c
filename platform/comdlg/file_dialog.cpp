// GetOpenFileNameA and GetSaveFileNameA: a modal dialog of our own over the owner, listing
// the current folder's folders and then the files that match the chosen filter, each group
// sorted. The chosen path goes back whole or not at all: a path longer than the caller's
// buffer is refused with a message and the dialog stays open.
#include <commdlg.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/paths_internal.h"
#include "platform/user/controls_internal.h"

namespace {

constexpr int IDC_FOLDER = 1091;
constexpr int IDC_LIST = 1120;
constexpr int IDC_FILTER = 1136;
constexpr int IDC_NAME = 1152;

// What an entry of the list stands for (its item data).
enum EntryKind : LPARAM { ENTRY_FILE = 0, ENTRY_FOLDER = 1, ENTRY_UP = 2 };

constexpr char UP_TEXT[] = "[..]";
constexpr char TOO_LONG_TEXT[] = "パスが長すぎます。\n短い名前か浅いフォルダーを選んでください。";
constexpr char REPLACE_TEXT[] = " は既に存在します。\n上書きしますか？";

DWORD LastError = 0;

struct Filter {
    std::string text;
    std::vector<std::string> patterns;
};

struct Session {
    OPENFILENAMEA* ofn;
    bool save;
    std::string folder;
    std::vector<Filter> filters;
    int filter = 0;
};

std::map<HWND, Session*>& Sessions()
{
    static std::map<HWND, Session*> sessions;
    return sessions;
}

// The filter pairs of the record: shown text, then patterns separated by ';'.
std::vector<Filter> ParseFilters(LPCSTR spec)
{
    std::vector<Filter> filters;
    if (spec == nullptr) {
        return filters;
    }
    // The list ends with an empty text; a text without patterns ends it too.
    while (*spec != '\0') {
        Filter f;
        f.text = spec;
        spec += f.text.size() + 1;
        if (*spec == '\0') {
            break;
        }
        std::string patterns = spec;
        spec += patterns.size() + 1;
        size_t start = 0;
        while (start <= patterns.size()) {
            size_t end = patterns.find(';', start);
            if (end == std::string::npos) {
                end = patterns.size();
            }
            std::string p = patterns.substr(start, end - start);
            p.erase(0, p.find_first_not_of(' '));
            if (!p.empty()) {
                f.patterns.push_back(p);
            }
            start = end + 1;
        }
        filters.push_back(std::move(f));
    }
    return filters;
}

// Letters compared without case. "*.*" matches every name, with a dot or without, as
// users expect of it.
bool Matches(std::string_view pattern, std::string_view name)
{
    return pattern == "*.*" || pattern == "*" || kernel::MatchesWildcard(pattern, name, true);
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentOf(const std::string& folder)
{
    size_t slash = folder.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

bool IsFolder(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Takes out "." and ".." parts and doubled slashes, so the folder shown is the folder meant.
std::string Normalise(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) {
        out += "/" + p;
    }
    return out.empty() ? "/" : out;
}

std::string StartFolder(const OPENFILENAMEA& ofn)
{
    if (ofn.lpstrInitialDir != nullptr && ofn.lpstrInitialDir[0] == '/' && IsFolder(ofn.lpstrInitialDir)) {
        return Normalise(ofn.lpstrInitialDir);
    }
    std::string file(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile));
    size_t slash = file.find_last_of('/');
    if (slash != std::string::npos && file[0] == '/' && IsFolder(file.substr(0, slash + 1))) {
        return Normalise(file.substr(0, slash + 1));
    }
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)) != nullptr) {
        return Normalise(cwd);
    }
    return "/";
}

// A name with its letters folded once, so that sorting compares bytes alone.
struct Listed {
    std::string key;
    std::string name;
};

// Sorts by position rather than moving the names about, which for a folder of many
// thousands of names is most of the cost of sorting them.
void SortNames(std::vector<Listed>* names)
{
    std::vector<uint32_t> order(names->size());
    for (uint32_t i = 0; i < order.size(); i++) {
        order[i] = i;
    }
    const std::vector<Listed>& n = *names;
    std::sort(order.begin(), order.end(), [&n](uint32_t a, uint32_t b) {
        int byKey = n[a].key.compare(n[b].key);
        return byKey != 0 ? byKey < 0 : n[a].name < n[b].name;
    });
    std::vector<Listed> sorted;
    sorted.reserve(n.size());
    for (uint32_t i : order) {
        sorted.push_back(std::move((*names)[i]));
    }
    names->swap(sorted);
}

Listed MakeListed(std::string name)
{
    Listed l;
    l.key = name;
    for (char& c : l.key) {
        c = kernel::FoldAscii(c);
    }
    l.name = std::move(name);
    return l;
}

// Whether a folder entry is itself a folder: the listing's own type where the file system
// gives one, and otherwise (or for a link, which counts as what it names) the file itself.
bool EntryIsFolder(DIR* listing, const dirent* entry)
{
    if (entry->d_type == DT_DIR) {
        return true;
    }
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) {
        return false;
    }
    struct stat status;
    return fstatat(dirfd(listing), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

// The folder is read straight from the system here rather than through FindFirstFileA: that
// call looks at every file's attributes, which a listing of many thousands of names does not
// need, and the folder's own entry types already tell folders from files.
void Fill(HWND dialog, Session& s)
{
    std::vector<Listed> folders, files;
    const std::vector<std::string> none;
    const std::vector<std::string>& patterns = s.filter < static_cast<int>(s.filters.size())
                                                   ? s.filters[static_cast<size_t>(s.filter)].patterns
                                                   : none;
    if (DIR* listing = opendir(s.folder.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            std::string_view name = entry->d_name;
            // Names that start with a dot are hidden by the desktop's convention.
            if (name.empty() || name[0] == '.') {
                continue;
            }
            if (EntryIsFolder(listing, entry)) {
                folders.push_back(MakeListed(std::string(name)));
            } else if (patterns.empty() ||
                       std::any_of(patterns.begin(), patterns.end(),
                                   [&](const std::string& p) { return Matches(p, name); })) {
                files.push_back(MakeListed(std::string(name)));
            }
        }
        closedir(listing);
    }
    SortNames(&folders);
    SortNames(&files);

    HWND list = GetDlgItem(dialog, IDC_LIST);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    auto add = [list](const std::string& text, LPARAM kind) {
        LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), kind);
    };
    if (s.folder != "/") {
        add(UP_TEXT, ENTRY_UP);
    }
    for (const Listed& f : folders) {
        add("[" + f.name + "]", ENTRY_FOLDER);
    }
    for (const Listed& f : files) {
        add(f.name, ENTRY_FILE);
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, FALSE);
    SetWindowTextA(GetDlgItem(dialog, IDC_FOLDER), s.folder.c_str());
}

void GoTo(HWND dialog, Session& s, const std::string& folder)
{
    s.folder = Normalise(folder);
    Fill(dialog, s);
}

std::string EntryName(HWND list, int index)
{
    LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) {
        return {};
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

// Opens the folder an entry stands for; false for a file's entry.
bool EnterEntry(HWND dialog, Session& s, int index)
{
    HWND list = GetDlgItem(dialog, IDC_LIST);
    LRESULT kind = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    if (kind == ENTRY_UP) {
        GoTo(dialog, s, ParentOf(s.folder));
        return true;
    }
    if (kind == ENTRY_FOLDER) {
        std::string text = EntryName(list, index);
        GoTo(dialog, s, Join(s.folder, text.substr(1, text.size() - 2)));
        return true;
    }
    return false;
}

std::string NameText(HWND dialog)
{
    HWND edit = GetDlgItem(dialog, IDC_NAME);
    LRESULT length = SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
    SendMessageA(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(strnlen(text.c_str(), text.size()));
    return text;
}

// OK: a folder entry with the focus, or a typed folder, is opened; a file name is handed
// back if it fits and, when asked, once the user agreed to replace it.
void Accept(HWND dialog, Session& s)
{
    HWND list = GetDlgItem(dialog, IDC_LIST);
    if (GetFocus() == list) {
        LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (at >= 0 && EnterEntry(dialog, s, static_cast<int>(at))) {
            return;
        }
    }
    std::string name = NameText(dialog);
    if (name.empty()) {
        return;
    }
    std::string path = name[0] == '/' ? name : Join(s.folder, name);
    if (IsFolder(path)) {
        GoTo(dialog, s, path);
        SetWindowTextA(GetDlgItem(dialog, IDC_NAME), "");
        return;
    }
    OPENFILENAMEA& ofn = *s.ofn;
    if (path.size() + 1 > ofn.nMaxFile) {
        MessageBoxA(dialog, TOO_LONG_TEXT, nullptr, MB_OK | MB_ICONWARNING);
        return;
    }
    if (s.save && (ofn.Flags & OFN_OVERWRITEPROMPT) &&
        GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        size_t slash = path.find_last_of('/');
        std::string question = path.substr(slash + 1) + REPLACE_TEXT;
        std::string caption = s.save ? "名前を付けて保存" : "ファイルを開く";
        if (MessageBoxA(dialog, question.c_str(), caption.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES) {
            return;
        }
    }
    memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    ofn.nFileOffset = static_cast<WORD>(std::min<size_t>(slash + 1, 0xFFFF));
    ofn.nFileExtension =
        dot != std::string::npos && dot > slash ? static_cast<WORD>(std::min<size_t>(dot + 1, 0xFFFF)) : 0;
    ofn.nFilterIndex = static_cast<DWORD>(s.filter + 1);
    EndDialog(dialog, 1);
}

INT_PTR CALLBACK FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        Session* s = reinterpret_cast<Session*>(lParam);
        Sessions()[dialog] = s;
        HWND combo = GetDlgItem(dialog, IDC_FILTER);
        for (const Filter& f : s->filters) {
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.text.c_str()));
        }
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(s->filter), 0);
        const char* start = s->ofn->lpstrFile;
        std::string name(start, strnlen(start, s->ofn->nMaxFile));
        size_t slash = name.find_last_of('/');
        SetWindowTextA(GetDlgItem(dialog, IDC_NAME),
                       name.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
        Fill(dialog, *s);
        return TRUE;
    }
    auto it = Sessions().find(dialog);
    if (it == Sessions().end()) {
        return FALSE;
    }
    Session& s = *it->second;
    switch (message) {
    case WM_DESTROY:
        Sessions().erase(dialog);
        return FALSE;
    case WM_COMMAND: {
        int id = LOWORD(wParam), code = HIWORD(wParam);
        HWND list = GetDlgItem(dialog, IDC_LIST);
        if (id == IDOK) {
            Accept(dialog, s);
        } else if (id == IDCANCEL) {
            EndDialog(dialog, 0);
        } else if (id == IDC_FILTER && code == CBN_SELCHANGE) {
            LRESULT at = SendMessageA(GetDlgItem(dialog, IDC_FILTER), CB_GETCURSEL, 0, 0);
            if (at >= 0) {
                s.filter = static_cast<int>(at);
                Fill(dialog, s);
            }
        } else if (id == IDC_LIST && code == LBN_SELCHANGE) {
            LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (at >= 0 && SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0) == ENTRY_FILE) {
                SetWindowTextA(GetDlgItem(dialog, IDC_NAME), EntryName(list, static_cast<int>(at)).c_str());
            }
        } else if (id == IDC_LIST && code == LBN_DBLCLK) {
            LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (at >= 0 && !EnterEntry(dialog, s, static_cast<int>(at))) {
                SetWindowTextA(GetDlgItem(dialog, IDC_NAME), EntryName(list, static_cast<int>(at)).c_str());
                SetFocus(GetDlgItem(dialog, IDC_NAME));
                Accept(dialog, s);
            }
        } else {
            return FALSE;
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

user::DialogControl Control(const char* className, const char* text, int id, DWORD style, int x, int y,
                            int cx, int cy)
{
    user::DialogControl c;
    c.className = className;
    c.text = text;
    c.id = id;
    c.style = style | WS_CHILD | WS_VISIBLE;
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    return c;
}

BOOL RunFileDialog(LPOPENFILENAMEA ofn, bool save)
{
    LastError = 0;
    if (ofn == nullptr || ofn->lStructSize != sizeof(OPENFILENAMEA)) {
        LastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
        LastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    Session s;
    s.ofn = ofn;
    s.save = save;
    s.filters = ParseFilters(ofn->lpstrFilter);
    if (!s.filters.empty()) {
        s.filter =
            std::clamp(static_cast<int>(ofn->nFilterIndex) - 1, 0, static_cast<int>(s.filters.size()) - 1);
    }
    s.folder = StartFolder(*ofn);

    user::DialogDescription d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    d.x = 10;
    d.y = 10;
    d.cx = 280;
    d.cy = 210;
    d.caption = ofn->lpstrTitle != nullptr ? ofn->lpstrTitle : save ? "名前を付けて保存" : "ファイルを開く";
    d.pointSize = 9;
    // The first control with a tab stop, the name, takes the focus.
    d.controls = {
        Control("EDIT", "", IDC_NAME, WS_TABSTOP | ES_AUTOHSCROLL, 72, 156, 201, 13),
        Control("LISTBOX", "", IDC_LIST, WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 7, 22,
                266, 126),
        Control("COMBOBOX", "", IDC_FILTER, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 72, 173, 201, 80),
        Control("BUTTON", save ? "保存" : "開く", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 166, 190, 50, 14),
        Control("BUTTON", "キャンセル", IDCANCEL, WS_TABSTOP, 223, 190, 50, 14),
        Control("STATIC", "場所:", -1, SS_LEFT, 7, 9, 30, 8),
        Control("STATIC", "", IDC_FOLDER, SS_LEFT | SS_NOPREFIX, 40, 9, 233, 8),
        Control("STATIC", "ファイル名:", -1, SS_LEFT, 7, 158, 62, 8),
        Control("STATIC", "ファイルの種類:", -1, SS_LEFT, 7, 175, 62, 8),
    };
    return user::RunDialog(d, ofn->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&s)) == 1 ? TRUE
                                                                                                 : FALSE;
}

}  // namespace

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn)
{
    return RunFileDialog(ofn, false);
}

BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA ofn)
{
    return RunFileDialog(ofn, true);
}

DWORD WINAPI CommDlgExtendedError(void)
{
    return LastError;
}
