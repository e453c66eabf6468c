// Map files: the format, loading, refusing what does not fit, and saving without ever
// losing the previous file.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/document/document_fixture.h"
#include "tests/support/processes.h"
#include "tests/support/scratch.h"

namespace {

// Gives the four bytes of a size field, lowest byte first: 400 is 0x190, so it becomes 90 01 00 00
// in hex. The shifts work on an unsigned copy, so -1 comes out as four FF bytes and the tests can
// write negative sizes.
std::string Int32(int value)
{
    unsigned int bits = static_cast<unsigned int>(value);
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; i++) {
        bytes[i] = static_cast<char>(bits >> (8 * i));
    }
    return bytes;
}

std::string Magic()
{
    // The explicit length keeps the closing zero byte; built from the literal alone, the string
    // would stop at that zero and be five bytes long.
    return std::string("ZANSO\0", 6);
}

// Six magic bytes and two four-byte sizes make 14 bytes, so cell (column, row) of a file sits at
// offset 14 + row * width + column.
std::string Header(int width, int height)
{
    return Magic() + Int32(width) + Int32(height);
}

// A map file of the given size whose cell (column, row) holds (column + row) % 45 + 1.
std::string MapBytes(int width, int height)
{
    std::string bytes = Header(width, height);
    for (int row = 0; row < height; row++) {
        for (int column = 0; column < width; column++) {
            // The values run from 1 to 45 and never hit 0, so a cell that was not loaded cannot
            // pass for one that was.
            bytes.push_back(static_cast<char>((column + row) % 45 + 1));
        }
    }
    return bytes;
}

// Every piece of document state a load may touch, to compare before and after.
struct Snapshot {
    // The initializers copy the globals at the moment a Snapshot is constructed, and they take
    // whole arrays, so changes to cells outside the current width and height are noticed too.
    std::vector<ChipNumber> map{MapGrid, MapGrid + MAP_CELL_COUNT};
    std::vector<BYTE> selection{SelectionMask, SelectionMask + MAP_CELL_COUNT};
    std::vector<ChipNumber> clip{ClipGrid, ClipGrid + MAP_CELL_COUNT};
    std::vector<BYTE> clipMask{ClipMask, ClipMask + MAP_CELL_COUNT};
    int width = MapWidth;
    int height = MapHeight;
    std::vector<int> journal = Journal();
    int top = UndoTop;
    // Shifts bind tighter than |, so flags of 0 or 1 land in bits 0, 1 and 2 and a change in one
    // cannot hide a change in another.
    int flags = UndoEmpty | RedoEmpty << 1 | UndoWrapped << 2;

    // Flattens the whole journal, including records above UndoTop, so a load that overwrote a
    // change still waiting to be redone would show up in the comparison.
    static std::vector<int> Journal()
    {
        std::vector<int> values;
        for (const UndoRecord& r : UndoJournal) {
            values.insert(values.end(), {r.column, r.row, r.value});
        }
        return values;
    }
    bool operator==(const Snapshot&) const = default;
};

class MapFileTest : public DocumentFileTest {
protected:
    MapFileTest() : DocumentFileTest("zanso-map") {}

    // Names in the folder, to see that a failed save leaves no new file behind.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives names in no fixed order, so they are sorted before tests
        // compare them with literal lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    // A 16 x 16 map with a few chips, some of them above 44 as a file may bring.
    void PaintSample()
    {
        // Cell writes straight into MapGrid, so these chips leave no undo records. The map size is
        // not set here either: in a 20 x 12 map the chip at (15, 15) lies below the last row.
        Cell(0, 0) = 1;
        Cell(15, 0) = 44;
        Cell(3, 7) = 200;
        Cell(15, 15) = 9;
    }
};

TEST_F(MapFileTest, SixteenBySixteenMapIs270BytesInTheFileFormat)
{
    PaintSample();
    Use(Path("a.map"));
    ASSERT_TRUE(SaveMapFile());
    std::string bytes = support::GetFile(Path("a.map"));
    // 14 header bytes plus 16 * 16 cells of one byte each.
    ASSERT_EQ(bytes.size(), 270u);
    EXPECT_EQ(bytes.substr(0, 14), Header(16, 16));
    EXPECT_EQ(static_cast<unsigned char>(bytes[14]), 1);
    EXPECT_EQ(static_cast<unsigned char>(bytes[14 + 15]), 44);
    // Rows in the file are as wide as the map, not MAP_MAX_SIDE, so this cell is at 14 + 112 + 3 =
    // 129. The cast matters because 200 would read as negative where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(bytes[14 + 7 * 16 + 3]), 200);
    EXPECT_EQ(static_cast<unsigned char>(bytes[269]), 9);
    EXPECT_EQ(Entries(), std::vector<std::string>{"a.map"});
}

TEST_F(MapFileTest, LoadingAndSavingAgainGivesTheSameFileUpToItsLastRow)
{
    // Unequal sides make a swap of width and height visible.
    std::string original = MapBytes(37, 21);
    support::PutFile(Path("in.map"), original + "trailing bytes");
    Use(Path("in.map"));
    ASSERT_TRUE(LoadMapFile());
    EXPECT_EQ(MapWidth, 37);
    EXPECT_EQ(MapHeight, 21);
    EXPECT_EQ(UndoTop, -1);  // the cells read from the file are not recorded
    Use(Path("out.map"));
    ASSERT_TRUE(SaveMapFile());
    EXPECT_EQ(support::GetFile(Path("out.map")), original);
}

TEST_F(MapFileTest, SmallFileOverLargerMapKeepsTheHiddenCells)
{
    MapWidth = MapHeight = 30;
    Cell(2, 1) = 5;   // inside 10 x 5: cleared and recorded
    Cell(9, 4) = 6;   // inside: cleared and recorded
    Cell(10, 0) = 7;  // outside: kept
    Cell(0, 5) = 8;   // outside: kept
    // Outside the 10 x 5 file, yet expected to be cleared: the selection goes as a whole, while
    // map cells out there are kept.
    SelectionMask[29 * MAP_MAX_SIDE + 29] = 1;
    support::PutFile(Path("small.map"), Header(10, 5) + std::string(50, '\0'));
    Use(Path("small.map"));
    ASSERT_TRUE(LoadMapFile());
    EXPECT_EQ(MapWidth, 10);
    EXPECT_EQ(MapHeight, 5);
    EXPECT_EQ(Cell(2, 1), 0);
    EXPECT_EQ(Cell(9, 4), 0);
    EXPECT_EQ(SelectionMask[29 * MAP_MAX_SIDE + 29], 0);
    // UndoTop is the index of the newest record, so 1 means two records. The other 48 cells inside
    // 10 x 5 were already 0 and added none.
    ASSERT_EQ(UndoTop, 1);
    EXPECT_EQ(UndoJournal[0].column, 2);
    EXPECT_EQ(UndoJournal[1].column, 9);
    // Brings the hidden cells back inside the map. Cell steps by MAP_MAX_SIDE, so a position means
    // the same array element at any map size.
    MapWidth = MapHeight = 30;
    EXPECT_EQ(Cell(10, 0), 7);
    EXPECT_EQ(Cell(0, 5), 8);
    // Undo after the load brings the cleared cells back, the last cleared first.
    Undo();
    EXPECT_EQ(Cell(9, 4), 6);
}

TEST_F(MapFileTest, FileEndingInsideTheCellsLoadsWithTheRestEmpty)
{
    // An old chip beyond the three cells the file supplies; it has to become 0, which shows that
    // missing cells are emptied and not left as they were.
    Cell(4, 0) = 3;
    support::PutFile(Path("short.map"), Header(8, 8) + std::string("\x01\x02\x03", 3));
    Use(Path("short.map"));
    ASSERT_TRUE(LoadMapFile());
    EXPECT_EQ(Cell(0, 0), 1);
    EXPECT_EQ(Cell(2, 0), 3);
    EXPECT_EQ(Cell(3, 0), 0);
    EXPECT_EQ(Cell(4, 0), 0);
    EXPECT_EQ(Cell(7, 7), 0);

    // Zero is the lowest size accepted: a bare 14-byte header with no cells is a valid map.
    support::PutFile(Path("empty.map"), Header(0, 0));
    Use(Path("empty.map"));
    ASSERT_TRUE(LoadMapFile());
    EXPECT_EQ(MapWidth, 0);
    EXPECT_EQ(MapHeight, 0);
}

TEST_F(MapFileTest, RefusedFilesChangeNothing)
{
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"five bytes", "ZANSO"},
        {"sixth byte not zero", std::string("ZANSO!") + Int32(16) + Int32(16)},
        {"other magic", std::string("ZANSA\0", 6) + Int32(16) + Int32(16)},
        {"magic only", Magic()},
        {"width cut short", Magic() + Int32(16).substr(0, 2)},
        {"height missing", Magic() + Int32(16)},
        {"height cut short", Magic() + Int32(16) + Int32(16).substr(0, 3)},
        {"negative width", Header(-1, 16)},
        {"width above 400", Header(401, 16)},
        {"negative height", Header(16, -1)},
        {"height above 400", Header(16, 401)},
        {"huge sizes", Header(INT_MAX, INT_MIN)},
    };
    MapWidth = 20;
    MapHeight = 12;
    PaintSample();
    // Two changes and one undo leave one change to undo and one to redo, so the snapshots cover
    // both halves of the journal.
    SetCell(1, 1, 4, false);
    SetCell(2, 2, 5, false);
    Undo();
    SelectionMask[3] = 1;
    ClipMask[4] = 1;
    ClipGrid[4] = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The padding supplies bytes after a complete header, so those cases are refused for what
        // the header says and not for a lack of data.
        support::PutFile(Path("bad.map"), c.bytes + std::string(400, '\x07'));
        // Cases shorter than a header are written again without padding, which would otherwise
        // fill in the missing header bytes.
        if (c.bytes.size() < MAP_FILE_HEADER_SIZE) {
            support::PutFile(Path("bad.map"), c.bytes);
        }
        Use(Path("bad.map"));
        Snapshot before;
        EXPECT_FALSE(LoadMapFile());
        EXPECT_TRUE(Snapshot() == before);
    }
    SCOPED_TRACE("missing file");
    Use(Path("missing.map"));
    Snapshot before;
    EXPECT_FALSE(LoadMapFile());
    EXPECT_TRUE(Snapshot() == before);
    // A failed load leaves CurrentPath naming the file that was asked for.
    EXPECT_STREQ(CurrentPath, Path("missing.map").c_str());
}

// A read that fails anywhere in the cells refuses the whole file: nothing of it reaches the
// map, so a later save cannot write a mixture of two maps over it.
TEST_F(MapFileTest, AReadFailingInsideTheCellsChangesNothing)
{
    support::PutFile(Path("in.map"), MapBytes(30, 20));
    Use(Path("in.map"));
    MapWidth = 20;
    MapHeight = 12;
    PaintSample();
    SetCell(1, 1, 4, false);
    SelectionMask[3] = 1;
    // The file has 614 bytes. The budgets stop the read right after the header, after one cell, 11
    // cells into row 7, and one byte before the end.
    for (long long budget : {14LL, 15LL, 14LL + 30 * 7 + 11, 14LL + 30 * 20 - 1}) {
        SCOPED_TRACE(budget);
        KernelFailReadsAfter(budget);
        Snapshot before;
        EXPECT_FALSE(LoadMapFile());
        EXPECT_EQ(LastMapLoadProblem, MAP_READ_FAILED);
        EXPECT_TRUE(Snapshot() == before);
    }
    KernelFailReadsAfter(-1);
    ASSERT_TRUE(LoadMapFile());
    EXPECT_EQ(MapWidth, 30);
    // The last cell of the file, 48 % 45 + 1 = 4, shows that the same file loads to its end once
    // reads work again.
    EXPECT_EQ(Cell(29, 19), (29 + 19) % 45 + 1);
}

TEST_F(MapFileTest, CaptionNamesTheFileAfterItsLastSeparator)
{
    struct Case {
        const char* path;
        const char* caption;
    } cases[] = {
        {"level1.map", "Zanso  <level1.map>"},
        {"/home/user/maps/castle.map", "Zanso  <castle.map>"},
        {"C:\\maps\\dungeon.map", "Zanso  <dungeon.map>"},
        {"/mixed\\sep/last\\x.map", "Zanso  <x.map>"},
        {"", "Zanso  <>"},
    };
    for (const Case& c : cases) {
        char caption[MAP_CAPTION_SIZE];
        FormatMapCaption(c.path, caption);
        EXPECT_STREQ(caption, c.caption);
    }
    // The longest name CurrentPath holds is shown whole.
    std::string longest(CURRENT_PATH_SIZE - 1, 'n');
    // The longest caption needs 8 characters before the name, CURRENT_PATH_SIZE - 1 for it, the
    // closing bracket and the terminator: CURRENT_PATH_SIZE + 9 in all.
    char caption[MAP_CAPTION_SIZE];
    FormatMapCaption(longest.c_str(), caption);
    EXPECT_EQ(std::string(caption), "Zanso  <" + longest + ">");
}

TEST_F(MapFileTest, FailedWriteLeavesThePreviousFileIntact)
{
    std::string old = MapBytes(16, 16);
    support::PutFile(Path("keep.map"), old);
    Use(Path("keep.map"));
    MapWidth = MapHeight = 40;
    PaintSample();
    // A whole save is 14 + 1600 = 1614 bytes. The budgets fail it at the first byte, after the
    // magic, one byte short of the header, right after the header, six cells in, and one byte
    // before the end.
    for (long long budget : {0LL, 6LL, 13LL, 14LL, 20LL, 1613LL}) {
        SCOPED_TRACE(budget);
        KernelFailWritesAfter(budget);
        EXPECT_FALSE(SaveMapFile());
        // The error is read before the next kernel call or file access can replace it.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
        KernelFailWritesAfter(-1);
        EXPECT_EQ(support::GetFile(Path("keep.map")), old);
        EXPECT_EQ(Entries(), std::vector<std::string>{"keep.map"});
    }
    // With room enough the same save succeeds.
    KernelFailWritesAfter(14 + 40 * 40);
    EXPECT_TRUE(SaveMapFile());
    EXPECT_EQ(support::GetFile(Path("keep.map")).size(), 14u + 40 * 40);
}

TEST_F(MapFileTest, SaveRefusesReadOnlyTargetsFoldersAndMissingFolders)
{
    PaintSample();
    support::PutFile(Path("ro.map"), "old");
    // Renaming a new file over this one needs write permission on the folder only, so the save has
    // to respect the target's own read-only mode itself.
    ASSERT_EQ(chmod(Path("ro.map").c_str(), 0444), 0);
    ASSERT_EQ(mkdir(Path("dir.map").c_str(), 0755), 0);
    // Each refusal says why, as the call that was refused would have.
    struct Case {
        std::string path;
        DWORD error;
    } cases[] = {
        {Path("ro.map"), ERROR_ACCESS_DENIED},
        {Path("dir.map"), ERROR_ACCESS_DENIED},
        {Path("none/x.map"), ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Use(c.path);
        // Clears the code left by the previous case; the first two expect the same error, so a
        // stale one could pass for a fresh one.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(SaveMapFile());
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(support::GetFile(Path("ro.map")), "old");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dir.map", "ro.map"}));
}

TEST_F(MapFileTest, SaveKeepsPermissionsAndWritesThroughSymbolicLinks)
{
    PaintSample();
    ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
    std::string file = Path("real/level.map");
    support::PutFile(file, "old");
    // A save that puts a new file in place of the old one must carry this mode over, since a new
    // file would otherwise get default permissions.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(symlink(file.c_str(), Path("link.map").c_str()), 0);
    Use(Path("link.map"));
    ASSERT_TRUE(SaveMapFile());
    EXPECT_EQ(support::GetFile(file).size(), 270u);
    struct stat status;
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // lstat looks at the link itself, where stat would follow it and report on the file behind it.
    ASSERT_EQ(lstat(Path("link.map").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(std::filesystem::directory_iterator(Path("real"))->path().filename(), "level.map");
}

// Where this user may not make a file in the folder but may write the target, the save
// still succeeds by writing the target in place.
TEST_F(MapFileTest, SaveWritesInPlaceWhenTheFolderTakesNoNewFile)
{
    PaintSample();
    std::string file = Path("shared.map");
    support::PutFile(file, "old");
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    // Without write permission on the folder another user cannot create a file there, while mode
    // 0666 still lets that user write the target.
    ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
    Use(file);
    EXPECT_EQ(support::RunAsOtherUser([] { return SaveMapFile() ? 0 : 1; }), 0);
    EXPECT_EQ(support::GetFile(file).size(), 270u);
}

// A genuinely full file system: a tiny tmpfs in a mount namespace of this test process.
TEST_F(MapFileTest, SaveOnAFullFileSystemLeavesThePreviousFileIntact)
{
    // The order matters: the process gets its own mount namespace, its mounts stop propagating,
    // and only then is the tmpfs mounted, so the mount stays invisible to the rest of the system.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no private tmpfs can be mounted here";
    }
    std::string old = MapBytes(16, 16);
    support::PutFile(Path("keep.map"), old);
    Use(Path("keep.map"));
    // 400 * 400 + 14 = 160014 bytes cannot fit in 64 KiB; the 100 x 100 map further down needs
    // only 10014 and fits beside the old file.
    MapWidth = MapHeight = 400;
    PaintSample();
    EXPECT_FALSE(SaveMapFile());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(support::GetFile(Path("keep.map")), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.map"});
    MapWidth = MapHeight = 100;
    EXPECT_TRUE(SaveMapFile());
    EXPECT_EQ(support::GetFile(Path("keep.map")).size(), 14u + 100 * 100);
    // A folder cannot be removed while something is mounted on it, so the tmpfs goes before the
    // scratch folder does.
    umount(folder_.c_str());
}

}  // namespace
