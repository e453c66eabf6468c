// The file commands in the running program with its own file dialog: the default extension,
// both filters, Save with and without a file, the read-only question, New with each answer,
// failed loads and saves told to the user, and files dropped on the view.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <shellapi.h>

#include "app/main_window.h"
#include "document/map_file.h"
#include "document/map_grid.h"
#include "resources/resource.h"
#include "tests/app/scenario.h"
#include "view/map_view.h"

using namespace scenario;

namespace {

constexpr int NAME_EDIT = 1152;
constexpr int FILE_LIST = 1120;
constexpr int FILTER_LIST = 1136;
constexpr int BOX_TEXT = 0xFFFF;

void Command(int id)
{
    PostMessageA(MainWindow, WM_COMMAND, id, 0);
    headless::RunUntilIdle();
}

std::string MainTitle()
{
    headless::SurfaceInfo info;
    return headless::GetSurface(MainSurface(), &info) ? info.title : "";
}

std::string TextOf(HWND window)
{
    char text[512] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// The text of the message box in front, or "" when none is.
std::string BoxText()
{
    HWND label = GetDlgItem(GetActiveWindow(), BOX_TEXT);
    return label != nullptr ? TextOf(label) : "";
}

// The file dialog in front, or null.
HWND FileDialog()
{
    HWND active = GetActiveWindow();
    return GetDlgItem(active, NAME_EDIT) != nullptr ? active : nullptr;
}

void ClickButton(HWND dialog, int id)
{
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Types a name or path into the file dialog in front and presses Enter.
void Choose(const std::string& name)
{
    HWND dialog = FileDialog();
    ASSERT_NE(dialog, nullptr) << "no file dialog";
    ASSERT_EQ(GetFocus(), GetDlgItem(dialog, NAME_EDIT));
    headless::Type(name);
    headless::Key(VK_RETURN);
}

// Picks the all-files filter with the keyboard, as a user would.
void ChooseAllFiles()
{
    HWND dialog = FileDialog();
    ASSERT_NE(dialog, nullptr);
    SetFocus(GetDlgItem(dialog, FILTER_LIST));
    headless::Key(VK_DOWN);
    SetFocus(GetDlgItem(dialog, NAME_EDIT));
}

std::vector<std::string> ListEntries(HWND dialog)
{
    HWND list = GetDlgItem(dialog, FILE_LIST);
    std::vector<std::string> out;
    LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; i++) {
        char text[300] = {};
        SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
        out.push_back(text);
    }
    return out;
}

std::string Folder(const std::string& name)
{
    std::string path = support::ProcessScratch().Path(name);
    mkdir(path.c_str(), 0700);
    return path;
}

std::string SavedBytes(int width, int height, const std::vector<MapCell>& cells)
{
    std::vector<unsigned char> b = testmap::MapBytes(width, height, cells);
    return std::string(b.begin(), b.end());
}

TEST(FileCommands, OpenAppliesTheDefaultExtensionOnlyWithTheMapFilterAndADotlessPath)
{
    std::string maps = Folder("maps");
    std::string old = Folder("maps.old");
    WriteMap("maps/level1.map", 10, 10, {{0, 0, 4}});
    WriteMap("maps/level1", 12, 12, {{0, 0, 5}});
    headless::Start({});

    Command(IDM_OPEN);
    Choose(maps + "/level1");
    EXPECT_EQ(std::string(CurrentPath), maps + "/level1.map");
    EXPECT_EQ(MapWidth, 10);

    Command(IDM_OPEN);
    ChooseAllFiles();
    Choose(maps + "/level1");
    EXPECT_EQ(std::string(CurrentPath), maps + "/level1");
    EXPECT_EQ(MapWidth, 12);
    EXPECT_EQ(MainTitle(), "Zanso  <level1>");

    // A dot in a folder name counts: nothing is appended, and a name that does not exist
    // becomes the current file quietly, the map staying.
    Command(IDM_OPEN);
    Choose(old + "/level1");
    EXPECT_EQ(std::string(CurrentPath), old + "/level1");
    EXPECT_EQ(MainTitle(), "Zanso  <level1>");
    EXPECT_EQ(MapWidth, 12);
    EXPECT_EQ(BoxText(), "");
    EXPECT_EQ(FileDialog(), nullptr);
}

TEST(FileCommands, AnOpenThatFailsOnAnExistingFileIsToldAndPutsTheNameBack)
{
    std::string kept = WriteMap("kept.map", 9, 9, {{1, 1, 7}});
    support::PutFile(support::ProcessScratch().Path("notes.map"), "not a map at all");
    headless::Start({kept});
    Command(IDM_OPEN);
    Choose(support::ProcessScratch().Path("notes.map"));
    EXPECT_EQ(BoxText(), "ファイルを読み込めません");
    headless::Key(VK_RETURN);
    EXPECT_FALSE(headless::Finished());
    EXPECT_EQ(std::string(CurrentPath), kept);
    EXPECT_EQ(MainTitle(), "Zanso  <kept.map>");
    EXPECT_EQ(MapGrid[1 * MAP_MAX_SIDE + 1], 7);
    // A later Save writes the map back to its own file, not over the other one.
    Command(IDM_SAVE);
    EXPECT_EQ(support::GetFile(support::ProcessScratch().Path("notes.map")), "not a map at all");
}

TEST(FileCommands, SaveWithoutAFileAsksForANameAndWithOneWritesAtOnce)
{
    headless::Start({});
    SetCell(2, 3, 9, true);
    Command(IDM_SAVE);
    std::string path = support::ProcessScratch().Path("new");
    Choose(path);
    EXPECT_EQ(std::string(CurrentPath), path + ".map");
    EXPECT_EQ(MainTitle(), "Zanso  <new.map>");
    EXPECT_EQ(support::GetFile(path + ".map"), SavedBytes(16, 16, {{2, 3, 9}}));

    SetCell(4, 4, 1, true);
    Command(IDM_SAVE);
    EXPECT_EQ(FileDialog(), nullptr);
    EXPECT_EQ(support::GetFile(path + ".map"), SavedBytes(16, 16, {{2, 3, 9}, {4, 4, 1}}));
    // The main window has the keys again once the dialog is gone.
    headless::Key('O', headless::MOD_CTRL);
    EXPECT_NE(FileDialog(), nullptr);
}

TEST(FileCommands, SaveAsOverAReadOnlyFileAsksAndNoLeavesTheMapWithoutAFile)
{
    std::string path = WriteMap("locked.map", 8, 8, {});
    chmod(path.c_str(), 0444);
    headless::Start({});
    Command(IDM_SAVE_AS);
    Choose(path);
    // The dialog asks about replacing the file first, then the program about its being
    // read-only.
    EXPECT_NE(BoxText().find("上書きしますか"), std::string::npos);
    ClickButton(GetActiveWindow(), IDYES);
    EXPECT_EQ(BoxText(), "読み取り専用です。\nファイルを上書きしますか？");
    ClickButton(GetActiveWindow(), IDNO);
    EXPECT_EQ(std::string(CurrentPath), "");
    EXPECT_EQ(support::GetFile(path), SavedBytes(8, 8, {}));
    Command(IDM_SAVE);
    EXPECT_NE(FileDialog(), nullptr);
    headless::Key(VK_ESCAPE);
    EXPECT_EQ(FileDialog(), nullptr);
}

TEST(FileCommands, SaveAsOverAReadOnlyFileAnsweredYesTellsThatTheSaveFailed)
{
    std::string path = WriteMap("locked.map", 8, 8, {});
    chmod(path.c_str(), 0444);
    headless::Start({});
    SetCell(0, 0, 3, true);
    Command(IDM_SAVE_AS);
    Choose(path);
    ClickButton(GetActiveWindow(), IDYES);
    ClickButton(GetActiveWindow(), IDYES);
    // The read-only file is not replaced, and the user is told so.
    EXPECT_EQ(BoxText(), "ファイルを保存できません");
    headless::Key(VK_RETURN);
    EXPECT_EQ(std::string(CurrentPath), "");
    EXPECT_EQ(MainTitle(), "Zanso");
    EXPECT_EQ(support::GetFile(path), SavedBytes(8, 8, {}));
}

TEST(FileCommands, AFailedSaveIsToldAndKeepsTheFileOfBefore)
{
    std::string kept = WriteMap("kept.map", 9, 9, {});
    headless::Start({kept});
    Command(IDM_SAVE_AS);
    Choose(support::ProcessScratch().Path("no-such-folder/x.map"));
    EXPECT_EQ(BoxText(), "ファイルを保存できません");
    headless::Key(VK_RETURN);
    EXPECT_EQ(std::string(CurrentPath), kept);
    EXPECT_EQ(MainTitle(), "Zanso  <kept.map>");
}

// A file that only the added extension names is asked about as the dialog asks about a name
// typed whole: in the same words, under the same caption.
TEST(FileCommands, TheDefaultExtensionDoesNotReplaceAFileWithoutAQuestion)
{
    std::string path = WriteMap("level.map", 8, 8, {{0, 0, 2}});
    headless::Start({});
    Command(IDM_SAVE_AS);
    Choose(path);
    std::string dialogQuestion = BoxText();
    std::string dialogCaption = TextOf(GetActiveWindow());
    EXPECT_EQ(dialogQuestion, "level.map は既に存在します。\n上書きしますか？");
    ClickButton(GetActiveWindow(), IDNO);
    headless::Key(VK_ESCAPE);
    ASSERT_EQ(FileDialog(), nullptr);

    Command(IDM_SAVE_AS);
    Choose(support::ProcessScratch().Path("level"));
    EXPECT_EQ(FileDialog(), nullptr);
    EXPECT_EQ(BoxText(), dialogQuestion);
    EXPECT_EQ(TextOf(GetActiveWindow()), dialogCaption);
    ClickButton(GetActiveWindow(), IDNO);
    EXPECT_EQ(support::GetFile(path), SavedBytes(8, 8, {{0, 0, 2}}));
    EXPECT_EQ(std::string(CurrentPath), "");
}

TEST(FileCommands, NewWithEachAnswer)
{
    std::string opened = WriteMap("opened.map", 20, 20, {{5, 5, 6}});
    headless::Start({opened});

    // Cancel: nothing happens.
    Command(IDM_NEW);
    EXPECT_EQ(BoxText(), "編集中のデータを保存しますか？");
    ClickButton(GetActiveWindow(), IDCANCEL);
    EXPECT_EQ(MapGrid[5 * MAP_MAX_SIDE + 5], 6);

    // Yes, then the Save As dialog cancelled: the save did not happen, so neither does New.
    Command(IDM_NEW);
    ClickButton(GetActiveWindow(), IDYES);
    ASSERT_NE(FileDialog(), nullptr);
    headless::Key(VK_ESCAPE);
    EXPECT_EQ(GetActiveWindow(), MainWindow);
    EXPECT_EQ(MapGrid[5 * MAP_MAX_SIDE + 5], 6);

    // Yes and a save: the map is kept in the file, then the size dialog and a clear map.
    std::string copy = support::ProcessScratch().Path("copy.map");
    Command(IDM_NEW);
    ClickButton(GetActiveWindow(), IDYES);
    Choose(copy);
    EXPECT_EQ(TextOf(GetActiveWindow()), "マップサイズの設定");
    headless::Key(VK_RETURN);
    EXPECT_EQ(MapGrid[5 * MAP_MAX_SIDE + 5], 0);
    EXPECT_EQ(support::GetFile(copy), SavedBytes(20, 20, {{5, 5, 6}}));
    EXPECT_EQ(std::string(CurrentPath), copy);

    // No: cleared at once after the size dialog; the file name stays, so Save overwrites it.
    SetCell(1, 1, 8, true);
    Command(IDM_NEW);
    ClickButton(GetActiveWindow(), IDNO);
    headless::Key(VK_RETURN);
    EXPECT_EQ(MapGrid[1 * MAP_MAX_SIDE + 1], 0);
    Command(IDM_SAVE);
    EXPECT_EQ(support::GetFile(copy), SavedBytes(20, 20, {}));
}

TEST(FileCommands, TheOpenDialogListsFoldersThenMatchingFilesAndWalksTheFolders)
{
    std::string root = Folder("tree");
    Folder("tree/b-folder");
    Folder("tree/A-folder");
    support::PutFile(root + "/notes.txt", "x");
    WriteMap("tree/Zeta.map", 8, 8, {});
    WriteMap("tree/UPPER.MAP", 8, 8, {});
    WriteMap("tree/alpha.map", 8, 8, {});
    WriteMap("tree/b-folder/inner.map", 11, 11, {});
    headless::Start({});
    Command(IDM_OPEN);
    HWND dialog = FileDialog();
    ASSERT_NE(dialog, nullptr);
    Choose(root);  // a folder typed and entered is opened in the dialog
    EXPECT_EQ(ListEntries(dialog), (std::vector<std::string>{"[..]", "[A-folder]", "[b-folder]", "alpha.map",
                                                             "UPPER.MAP", "Zeta.map"}));
    ChooseAllFiles();
    EXPECT_EQ(ListEntries(dialog), (std::vector<std::string>{"[..]", "[A-folder]", "[b-folder]", "alpha.map",
                                                             "notes.txt", "UPPER.MAP", "Zeta.map"}));
    headless::SavePicture(headless::FocusedSurface(), testing::TempDir() + "open_dialog.png");
    // Into a folder by double-click, up by Enter on "[..]", into it again by Enter.
    HWND list = GetDlgItem(dialog, FILE_LIST);
    RECT r;
    GetWindowRect(list, &r);
    int rowHeight = (int)SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
    int x = r.left + 30, y = r.top + 1 + 2 * rowHeight + rowHeight / 2;
    headless::Click(x, y);
    headless::Click(x, y);
    EXPECT_EQ(ListEntries(dialog), (std::vector<std::string>{"[..]", "inner.map"}));
    SetFocus(list);
    headless::Key(VK_HOME);
    headless::Key(VK_RETURN);
    EXPECT_EQ(ListEntries(dialog).size(), 7u);
    for (int i = 0; i < 3; i++) {
        headless::Key(VK_DOWN);
    }
    headless::Key(VK_RETURN);
    // A file chosen in the list and opened with Enter.
    headless::Key(VK_END);
    EXPECT_EQ(TextOf(GetDlgItem(dialog, NAME_EDIT)), "inner.map");
    headless::Key(VK_RETURN);
    EXPECT_EQ(FileDialog(), nullptr);
    EXPECT_EQ(std::string(CurrentPath), root + "/b-folder/inner.map");
    EXPECT_EQ(MapWidth, 11);
}

// A folder too large to be read before the dialog shows: folders and files whose names differ
// in case, and files that the map filter leaves out. Returns the list the dialog must end
// with under the map filter.
std::vector<std::string> BigFolder(const std::string& name)
{
    std::string root = Folder(name);
    std::vector<std::string> folders, files;
    for (int i = 0; i < 40; i++) {
        char folder[32];
        snprintf(folder, sizeof(folder), "%s%03d", i % 2 ? "Dir" : "dir", (i * 17) % 40);
        mkdir((root + "/" + folder).c_str(), 0700);
        folders.push_back(folder);
    }
    for (int i = 0; i < 3000; i++) {
        char file[32];
        int key = (i * 7919) % 3000;
        snprintf(file, sizeof(file), "%s%04d.%s", key % 3 ? "level" : "Level", key, key % 6 ? "map" : "txt");
        testmap::WriteMap(name + "/" + file, 8, 8, {});
        if (key % 6 != 0) {
            files.push_back(file);
        }
    }
    auto byFoldedName = [](const std::string& a, const std::string& b) {
        std::string fa = a, fb = b;
        for (char& c : fa) {
            c = (char)tolower((unsigned char)c);
        }
        for (char& c : fb) {
            c = (char)tolower((unsigned char)c);
        }
        return fa != fb ? fa < fb : a < b;
    };
    std::sort(folders.begin(), folders.end(), byFoldedName);
    std::sort(files.begin(), files.end(), byFoldedName);
    std::vector<std::string> shown = {"[..]"};
    for (const std::string& f : folders) {
        shown.push_back("[" + f + "]");
    }
    shown.insert(shown.end(), files.begin(), files.end());
    return shown;
}

// True when every entry of `part` appears in `whole`, in the same order.
bool InOrderWithin(const std::vector<std::string>& part, const std::vector<std::string>& whole)
{
    size_t at = 0;
    for (const std::string& entry : part) {
        while (at < whole.size() && whole[at] != entry) {
            at++;
        }
        if (at == whole.size()) {
            return false;
        }
        at++;
    }
    return true;
}

std::string SelectedEntry(HWND dialog)
{
    HWND list = GetDlgItem(dialog, FILE_LIST);
    LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    char text[300] = {};
    SendMessageA(list, LB_GETTEXT, (WPARAM)at, (LPARAM)text);
    return at >= 0 ? text : "";
}

// The clock steps that let the dialog read on, one slice each.
constexpr uint32_t FILL_STEP_MS = 10;

// The Open dialog, opened on the big folder by typing its path.
class BigFolderDialog : public testing::Test {
protected:
    void SetUp() override
    {
        full = BigFolder("big");
        big = support::ProcessScratch().Path("big");
        headless::Start({});
        Command(IDM_OPEN);
        dialog = FileDialog();
        ASSERT_NE(dialog, nullptr);
        list = GetDlgItem(dialog, FILE_LIST);
        Choose(big);
    }
    std::vector<std::string> full;
    std::string big;
    HWND dialog = nullptr;
    HWND list = nullptr;
};

TEST_F(BigFolderDialog, ShowsAtOnceAndFillsInOrderKeepingTheUsersChoice)
{
    // Shown before the folder has been read to its end, and in order as far as it goes.
    std::vector<std::string> first = ListEntries(dialog);
    ASSERT_LT(first.size(), full.size());
    EXPECT_GT(first.size(), 20u);
    EXPECT_TRUE(InOrderWithin(first, full));

    // The user picks the last file shown; the rest of the folder comes in around it.
    SetFocus(list);
    headless::Key(VK_END);
    std::string picked = SelectedEntry(dialog);
    LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0) - SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    EXPECT_EQ(TextOf(GetDlgItem(dialog, NAME_EDIT)), picked);
    for (int step = 0; step < 20 && ListEntries(dialog).size() < full.size(); step++) {
        headless::AdvanceClock(FILL_STEP_MS);
        EXPECT_TRUE(InOrderWithin(ListEntries(dialog), full));
        EXPECT_EQ(SelectedEntry(dialog), picked);
    }
    EXPECT_EQ(ListEntries(dialog), full);
    EXPECT_EQ(TextOf(GetDlgItem(dialog, NAME_EDIT)), picked);
    // The picked entry is still in view, on the row where the user left it.
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0) - SendMessageA(list, LB_GETTOPINDEX, 0, 0), row);

    // Enter opens the entry picked while the list filled.
    headless::Key(VK_RETURN);
    EXPECT_EQ(FileDialog(), nullptr);
    EXPECT_EQ(std::string(CurrentPath), big + "/" + picked);
}

TEST_F(BigFolderDialog, WalksAndOpensWhileTheFolderIsStillBeingRead)
{
    ASSERT_LT(ListEntries(dialog).size(), full.size());

    // Up by a double-click on "[..]": the folder left half read adds nothing to the new one.
    RECT r;
    GetWindowRect(list, &r);
    int rowHeight = (int)SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
    headless::Click(r.left + 30, r.top + 1 + rowHeight / 2);
    headless::Click(r.left + 30, r.top + 1 + rowHeight / 2);
    std::vector<std::string> parent = ListEntries(dialog);
    for (int step = 0; step < 5; step++) {
        headless::AdvanceClock(FILL_STEP_MS);
    }
    EXPECT_EQ(ListEntries(dialog), parent);
    ASSERT_NE(std::find(parent.begin(), parent.end(), "[big]"), parent.end());

    // Into it again with the keys, and a file opened with Enter before the list is whole.
    SetFocus(list);
    headless::Key(VK_HOME);
    while (SelectedEntry(dialog) != "[big]") {
        headless::Key(VK_DOWN);
    }
    headless::Key(VK_RETURN);
    ASSERT_LT(ListEntries(dialog).size(), full.size());
    headless::Key(VK_END);
    std::string picked = SelectedEntry(dialog);
    headless::Key(VK_RETURN);
    EXPECT_EQ(FileDialog(), nullptr);
    EXPECT_EQ(std::string(CurrentPath), big + "/" + picked);
    EXPECT_EQ(MapWidth, 8);
}

TEST(FileCommands, APathLongerThanTheBufferIsRefusedAndTheDialogStays)
{
    headless::Start({});
    Command(IDM_SAVE_AS);
    std::string name = support::ProcessScratch().Path(std::string(260, 'n'));
    Choose(name);
    EXPECT_NE(BoxText().find("パスが長すぎます"), std::string::npos);
    headless::Key(VK_RETURN);
    HWND dialog = FileDialog();
    ASSERT_NE(dialog, nullptr);
    headless::Key(VK_ESCAPE);
    EXPECT_EQ(FileDialog(), nullptr);
    EXPECT_EQ(std::string(CurrentPath), "");
}

class Drops : public testing::Test {
protected:
    void Drop(const std::vector<std::string>& paths)
    {
        headless::SurfaceInfo info;
        ASSERT_TRUE(headless::GetSurface(MainSurface(), &info));
        headless::DropFiles(MainSurface(), VIEW_LEFT + 40, VIEW_TOP + 40, paths);
    }
};

TEST_F(Drops, TheFirstDroppedFileIsOpenedAndTheOthersIgnored)
{
    headless::Start({});
    std::string first = WriteMap("first.map", 30, 12, {{3, 3, 2}});
    std::string second = WriteMap("second.map", 40, 40, {});
    Drop({first, second});
    EXPECT_EQ(MapWidth, 30);
    EXPECT_EQ(MapHeight, 12);
    EXPECT_EQ(std::string(CurrentPath), first);
    EXPECT_EQ(MainTitle(), "Zanso  <first.map>");
    EXPECT_EQ(HorzScrollInfo.nMax + 1, 30 * 16 + 6);
    EXPECT_EQ(BoxText(), "");
}

TEST_F(Drops, AFileThatCannotBeLoadedIsToldAndTheProgramGoesOn)
{
    std::string kept = WriteMap("kept.map", 9, 9, {{0, 0, 5}});
    std::string bad = support::ProcessScratch().Path("bad.map");
    support::PutFile(bad, "ZANSO");
    headless::Start({kept});
    const std::string cases[] = {
        bad,
        support::ProcessScratch().Path("missing.map"),
        // Longer than the current path can hold: refused, never opened cut short.
        "/" + std::string(CURRENT_PATH_SIZE, 'p'),
    };
    for (const std::string& path : cases) {
        Drop({path});
        EXPECT_EQ(BoxText(), "ファイルを読み込めません") << path.size();
        headless::Key(VK_RETURN);
        EXPECT_FALSE(headless::Finished());
        EXPECT_EQ(std::string(CurrentPath), kept);
        EXPECT_EQ(MainTitle(), "Zanso  <kept.map>");
        EXPECT_EQ(MapWidth, 9);
        EXPECT_EQ(MapGrid[0], 5);
    }
}

}  // namespace
