// GetOpenFileNameA and GetSaveFileNameA: a modal dialog of our own over the owner, listing
// the current folder's folders and then the files that match the chosen filter, each group
// sorted, filled while the dialog is already open. The chosen path goes back whole or not at
// all: a path longer than the caller's buffer is refused with a message and the dialog stays
// open.
#include <commdlg.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file_filters_internal.h"
#include "folder_listing_internal.h"
#include "platform/user/controls/controls_internal.h"
#include "platform/user/dialog_internal.h"
#include "portal_chooser_internal.h"

namespace comdlg {

std::vector<Filter> ParseFilters(LPCSTR spec)
{
    std::vector<Filter> filters;
    if (spec == nullptr) {
        return filters;
    }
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

}  // namespace comdlg

namespace {

using comdlg::Filter;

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

struct Session {
    OPENFILENAMEA* ofn;
    bool save;
    std::string folder;
    std::vector<Filter> filters;
    int filter = 0;
    // The folder's names read so far, sorted as the list shows them, and the reading that
    // goes on while the folder has more.
    std::vector<comdlg::ListedName> folders;
    std::vector<comdlg::ListedName> files;
    std::unique_ptr<comdlg::FolderListing> listing;
};

std::map<HWND, Session*>& Sessions()
{
    static std::map<HWND, Session*> sessions;
    return sessions;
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

// The list shows what has been read of the folder so far, in order; the rest is read in
// slices paced by a timer, so that painting and the user's input come between them and a
// dialog on a folder of many thousands of names shows before the folder is read to its end.
// The first slice holds a screenful of names many times over.
constexpr size_t FIRST_SLICE_BYTES = 8 * 1024;
constexpr size_t NEXT_SLICE_BYTES = 256 * 1024;
constexpr UINT_PTR FILL_TIMER = 1;
constexpr UINT FILL_INTERVAL_MS = 10;

const std::vector<std::string>& Patterns(const Session& s)
{
    static const std::vector<std::string> none;
    return s.filter < static_cast<int>(s.filters.size()) ? s.filters[static_cast<size_t>(s.filter)].patterns
                                                         : none;
}

int UpEntries(const Session& s)
{
    return s.folder != "/" ? 1 : 0;
}

// What an entry of the list stands for, copied out so that it outlives a merge.
struct Shown {
    LPARAM kind = ENTRY_UP;
    comdlg::ListedName name;
};

bool ShownAt(const Session& s, int index, Shown* out)
{
    int up = UpEntries(s);
    int folders = static_cast<int>(s.folders.size());
    if (index < 0) {
        return false;
    }
    if (index < up) {
        *out = Shown{ENTRY_UP, {}};
    } else if (index < up + folders) {
        *out = Shown{ENTRY_FOLDER, s.folders[static_cast<size_t>(index - up)]};
    } else if (index < up + folders + static_cast<int>(s.files.size())) {
        *out = Shown{ENTRY_FILE, s.files[static_cast<size_t>(index - up - folders)]};
    } else {
        return false;
    }
    return true;
}

int IndexOf(const Session& s, const Shown& shown)
{
    if (shown.kind == ENTRY_UP) {
        return 0;
    }
    const std::vector<comdlg::ListedName>& names = shown.kind == ENTRY_FOLDER ? s.folders : s.files;
    auto at = std::lower_bound(names.begin(), names.end(), shown.name, comdlg::ListedBefore);
    int offset = UpEntries(s) + (shown.kind == ENTRY_FILE ? static_cast<int>(s.folders.size()) : 0);
    return offset + static_cast<int>(at - names.begin());
}

// Merges what has been read into the list. The entry the user selected stays selected and,
// while it is in view, on its row; otherwise the entry at the top stays there, so that what
// the user looks at does not move while the rest of the folder comes in.
void Publish(HWND dialog, Session& s, bool fresh)
{
    HWND list = GetDlgItem(dialog, IDC_LIST);
    Shown selected, top;
    bool hasSelection = false, hasTop = false;
    int selectedRow = -1;
    if (!fresh) {
        int at = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
        int first = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
        RECT r;
        GetClientRect(list, &r);
        int rows = static_cast<int>(r.bottom - r.top) /
                   std::max<int>(1, static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0)));
        hasSelection = ShownAt(s, at, &selected);
        if (hasSelection && at >= first && at < first + rows) {
            selectedRow = at - first;
        }
        hasTop = first > 0 && ShownAt(s, first, &top);
    }
    comdlg::SortNames(&s.listing->folders);
    comdlg::SortNames(&s.listing->files);
    comdlg::MergeNames(&s.folders, &s.listing->folders);
    comdlg::MergeNames(&s.files, &s.listing->files);

    std::vector<user::ListEntry> entries;
    entries.reserve(static_cast<size_t>(UpEntries(s)) + s.folders.size() + s.files.size());
    if (UpEntries(s) != 0) {
        entries.push_back(user::ListEntry{UP_TEXT, ENTRY_UP});
    }
    for (const comdlg::ListedName& f : s.folders) {
        entries.push_back(user::ListEntry{"[" + f.name + "]", ENTRY_FOLDER});
    }
    for (const comdlg::ListedName& f : s.files) {
        entries.push_back(user::ListEntry{f.name, ENTRY_FILE});
    }
    int selection = hasSelection ? IndexOf(s, selected) : -1;
    int firstShown = selectedRow >= 0 ? selection - selectedRow : hasTop ? IndexOf(s, top) : 0;
    user::SetListEntries(list, std::move(entries), selection, firstShown);
}

// Starts listing the session's folder afresh: the first slice is shown at once and the rest
// follows from the timer.
void Fill(HWND dialog, Session& s)
{
    s.folders.clear();
    s.files.clear();
    s.listing = std::make_unique<comdlg::FolderListing>(s.folder, Patterns(s));
    s.listing->ReadSlice(FIRST_SLICE_BYTES);
    Publish(dialog, s, true);
    SetWindowTextA(GetDlgItem(dialog, IDC_FOLDER), s.folder.c_str());
    if (s.listing->Done()) {
        s.listing.reset();
        KillTimer(dialog, FILL_TIMER);
    } else {
        SetTimer(dialog, FILL_TIMER, FILL_INTERVAL_MS, nullptr);
    }
}

// One more slice. The list takes it in once it adds a quarter to what is shown, or the
// folder has ended, so that merging costs a bounded share of the reading however large the
// folder is.
void ContinueFill(HWND dialog, Session& s)
{
    if (s.listing == nullptr) {
        KillTimer(dialog, FILL_TIMER);
        return;
    }
    s.listing->ReadSlice(NEXT_SLICE_BYTES);
    size_t read = s.listing->folders.size() + s.listing->files.size();
    size_t shown = s.folders.size() + s.files.size();
    if (s.listing->Done() || read * 4 >= shown) {
        Publish(dialog, s, false);
    }
    if (s.listing->Done()) {
        s.listing.reset();
        KillTimer(dialog, FILL_TIMER);
    }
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
    Shown shown;
    if (!ShownAt(s, index, &shown) || shown.kind == ENTRY_FILE) {
        return false;
    }
    GoTo(dialog, s, shown.kind == ENTRY_UP ? ParentOf(s.folder) : Join(s.folder, shown.name.name));
    return true;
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

// A path goes back whole or not at all: one longer than the caller's buffer is refused with a
// message over the given window.
bool Fits(HWND over, const OPENFILENAMEA& ofn, const std::string& path)
{
    if (path.size() + 1 <= ofn.nMaxFile) {
        return true;
    }
    MessageBoxA(over, TOO_LONG_TEXT, nullptr, MB_OK | MB_ICONWARNING);
    return false;
}

// Writes the chosen path, where its name and extension start, and the chosen filter into the
// record; the path fits.
void HandBack(OPENFILENAMEA* ofn, const std::string& path, int filter)
{
    memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    ofn->nFileOffset =
        static_cast<WORD>(std::min<size_t>(slash == std::string::npos ? 0 : slash + 1, 0xFFFF));
    ofn->nFileExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                              ? static_cast<WORD>(std::min<size_t>(dot + 1, 0xFFFF))
                              : 0;
    ofn->nFilterIndex = static_cast<DWORD>(filter + 1);
}

// The desktop's chooser in place of our dialog: TRUE or FALSE as the user answered there, or
// -1 when it could not be shown and our dialog is to be shown instead. A path that does not
// fit is refused as in our dialog, and the chooser shown again.
int RunDesktopChooser(OPENFILENAMEA* ofn, const Session& s, const std::string& title)
{
    comdlg::PortalRequest request;
    request.save = s.save;
    request.title = title;
    request.filters = s.filters;
    request.filter = s.filter;
    std::string start(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    size_t slash = start.find_last_of('/');
    request.name = start.substr(slash == std::string::npos ? 0 : slash + 1);
    request.folder = s.folder;
    for (;;) {
        comdlg::PortalChoice choice;
        switch (comdlg::RunPortalChooser(ofn->hwndOwner, request, &choice)) {
        case comdlg::PortalOutcome::Unavailable:
            return -1;
        case comdlg::PortalOutcome::Cancelled:
            return FALSE;
        case comdlg::PortalOutcome::Chosen:
            break;
        }
        if (Fits(ofn->hwndOwner, *ofn, choice.path)) {
            HandBack(ofn, choice.path, choice.filter);
            return TRUE;
        }
        request.filter = choice.filter;
    }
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
    if (!Fits(dialog, ofn, path)) {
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
    HandBack(&ofn, path, s.filter);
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
        s.listing.reset();
        Sessions().erase(dialog);
        return FALSE;
    case WM_TIMER:
        if (wParam != FILL_TIMER) {
            return FALSE;
        }
        ContinueFill(dialog, s);
        return TRUE;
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
    s.filters = comdlg::ParseFilters(ofn->lpstrFilter);
    if (!s.filters.empty()) {
        s.filter =
            std::clamp(static_cast<int>(ofn->nFilterIndex) - 1, 0, static_cast<int>(s.filters.size()) - 1);
    }
    s.folder = StartFolder(*ofn);
    std::string title = ofn->lpstrTitle != nullptr ? ofn->lpstrTitle
                        : save                     ? "名前を付けて保存"
                                                   : "ファイルを開く";
    if (comdlg::PortalWanted()) {
        int answer = RunDesktopChooser(ofn, s, title);
        if (answer >= 0) {
            return answer;
        }
    }

    user::DialogDescription d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    d.x = 10;
    d.y = 10;
    d.cx = 280;
    d.cy = 210;
    d.caption = title;
    d.pointSize = 9;
    // The first control with a tab stop, the name, takes the focus.
    d.controls = {
        Control("EDIT", "", IDC_NAME, WS_TABSTOP | ES_AUTOHSCROLL, 72, 156, 201, 13),
        Control("LISTBOX", "", IDC_LIST, WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY, 7, 22, 266, 126),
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
