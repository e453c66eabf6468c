// Calls on files by name (attributes, moving, replacing, deleting, final paths), the module
// handle and the argument vector.
#include <windows.h>

#include <sys/stat.h>
#include <unistd.h>
#include <climits>

#include <cstdlib>
#include <cstring>

#include "kernel_internal.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace {

using KernelNames = ScratchTest;

// Follows symbolic links, since it uses stat, and keeps the permission bits together with the
// setuid, setgid and sticky bits. A failed stat gives 0, so a missing file can't pass a comparison
// with a real mode such as 0640.
mode_t ModeOf(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

// Each result is compared as a whole value, not by testing one bit, so an additional attribute bit
// on any of these files would fail the test.
TEST_F(KernelNames, AttributesNameFoldersReadOnlyAndNormalFiles)
{
    PutFile(Path("normal"), "x");
    PutFile(Path("ro"), "x");
    ASSERT_EQ(chmod(Path("ro").c_str(), 0444), 0);
    // The owner's write bit alone decides: others' bits do not make a file writable.
    PutFile(Path("group-writable"), "x");
    // 0466 lets the owner only read while group and others may write. A check for any write bit at
    // all would report this file as normal.
    ASSERT_EQ(chmod(Path("group-writable").c_str(), 0466), 0);
    ASSERT_EQ(symlink(Path("ro").c_str(), Path("link-to-ro").c_str()), 0);

    EXPECT_EQ(GetFileAttributesA(Path("normal").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA(Path("ro").c_str()), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(GetFileAttributesA(Path("group-writable").c_str()), FILE_ATTRIBUTE_READONLY);
    // The answer is that of the file the link leads to: read-only, with no reparse point bit.
    EXPECT_EQ(GetFileAttributesA(Path("link-to-ro").c_str()), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(GetFileAttributesA(folder_.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA(nullptr), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The attribute must come from the file's mode, not from asking whether the calling user may
// write.
TEST_F(KernelNames, ReadOnlyAttributeReadsTheSameForAnotherUser)
{
    std::string path = Path("ro");
    PutFile(path, "x");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // The other user needs search permission on the folder, or the lookup of the file itself would
    // fail before its mode mattered.
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    // The lambda reports by number: 1 when the attribute is wrong, 2 when opening for writing does
    // not fail with access denied, 0 when both are right.
    int status = RunAsOtherUser([&] {
        if (GetFileAttributesA(path.c_str()) != FILE_ATTRIBUTE_READONLY) {
            return 1;
        }
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        return h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(KernelNames, MoveReplacesOnlyWhenAskedAndNeverAReadOnlyFile)
{
    PutFile(Path("from"), "new");
    PutFile(Path("to"), "old");
    // Without the replace flag an existing target is refused, and its old content must survive.
    EXPECT_FALSE(MoveFileExA(Path("from").c_str(), Path("to").c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFile(Path("to")), "old");

    EXPECT_TRUE(MoveFileExA(Path("from").c_str(), Path("to").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetFile(Path("to")), "new");
    EXPECT_EQ(GetFileAttributesA(Path("from").c_str()), INVALID_FILE_ATTRIBUTES);

    // No replace flag is needed here because nothing is called "fresh" yet; writing through does
    // not change the outcome.
    EXPECT_TRUE(MoveFileExA(Path("to").c_str(), Path("fresh").c_str(), MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(GetFile(Path("fresh")), "new");

    // The source has to be made again, as the earlier move took it away.
    PutFile(Path("from"), "new");
    PutFile(Path("ro"), "old");
    ASSERT_EQ(chmod(Path("ro").c_str(), 0444), 0);
    // A POSIX rename asks for write permission on the folder, not on the target file, so it alone
    // would overwrite a read-only target. The refusal has to come from a check of the target's
    // mode.
    EXPECT_FALSE(MoveFileExA(Path("from").c_str(), Path("ro").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(GetFile(Path("ro")), "old");

    EXPECT_FALSE(MoveFileExA(Path("nothing").c_str(), Path("x").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// The replaced file lends its mode and its place to the new content: the content comes from the
// replacement, while the 0640 and the link leading to the file stay.
TEST_F(KernelNames, ReplaceKeepsModeAndWritesThroughSymbolicLinks)
{
    ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
    std::string file = Path("real/level.map");
    PutFile(file, "old");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(symlink(file.c_str(), Path("link.map").c_str()), 0);
    PutFile(Path("real/replacement"), "new");
    // The two modes differ on purpose: 0640 afterwards shows that the replaced file's mode was
    // kept, where a plain rename would bring 0666 along.
    ASSERT_EQ(chmod(Path("real/replacement").c_str(), 0666), 0);

    EXPECT_TRUE(ReplaceFileA(Path("link.map").c_str(), Path("real/replacement").c_str(), nullptr,
                             REPLACEFILE_WRITE_THROUGH, nullptr, nullptr));
    EXPECT_EQ(GetFile(file), "new");
    EXPECT_EQ(ModeOf(file), 0640u);
    struct stat link;
    // lstat looks at the link itself; stat would follow it and could not tell whether the link had
    // been overwritten by a regular file.
    ASSERT_EQ(lstat(Path("link.map").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    // A successful replace uses up the replacement, so its name is gone. That is why it is written
    // anew for the refusals below.
    EXPECT_EQ(GetFileAttributesA(Path("real/replacement").c_str()), INVALID_FILE_ATTRIBUTES);

    // Neither a missing nor a read-only file is replaced, and both files stay as they were.
    PutFile(Path("real/replacement"), "newer");
    EXPECT_FALSE(ReplaceFileA(Path("missing").c_str(), Path("real/replacement").c_str(), nullptr, 0, nullptr,
                              nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    EXPECT_FALSE(ReplaceFileA(file.c_str(), Path("real/replacement").c_str(), nullptr, 0, nullptr, nullptr));
    // A read-only target gives a different error here than with MoveFileExA, which reports
    // ERROR_ACCESS_DENIED for it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNABLE_TO_REMOVE_REPLACED));
    EXPECT_EQ(GetFile(file), "new");
    EXPECT_EQ(GetFile(Path("real/replacement")), "newer");
    // A device and a folder both exist but are not regular files; both are refused, and the
    // replacement keeps its name and content.
    for (const char* other : {"/dev/null", "/tmp"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(ReplaceFileA(other, Path("real/replacement").c_str(), nullptr, 0, nullptr, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(GetFile(Path("real/replacement")), "newer");
}

TEST_F(KernelNames, DeleteRemovesFilesButNotReadOnlyOnesOrFolders)
{
    PutFile(Path("f"), "x");
    EXPECT_TRUE(DeleteFileA(Path("f").c_str()));
    EXPECT_FALSE(DeleteFileA(Path("f").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    PutFile(Path("ro"), "x");
    ASSERT_EQ(chmod(Path("ro").c_str(), 0444), 0);
    // As with renaming, unlink looks only at the folder's permissions, so the read-only refusal
    // must be made by the call itself.
    EXPECT_FALSE(DeleteFileA(Path("ro").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFileA(folder_.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(KernelNames, FinalPathFollowsLinksAndReportsTheRoomItNeeds)
{
    PutFile(Path("target"), "x");
    ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
    // The expected path is resolved too, because the scratch folder's own path may run through
    // links.
    char expected[PATH_MAX];
    ASSERT_NE(realpath(Path("target").c_str(), expected), nullptr);

    // A handle without access is enough, and works on a file nobody may read.
    ASSERT_EQ(chmod(Path("target").c_str(), 0), 0);
    HANDLE probe =
        CreateFileA(Path("link").c_str(), 0, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(probe, INVALID_HANDLE_VALUE);
    char path[PATH_MAX];
    // On success the length leaves out the terminating null; when the buffer is too small, as with
    // the four bytes below, the result is the room needed with the null, one more.
    DWORD length = GetFinalPathNameByHandleA(probe, path, sizeof(path), FILE_NAME_NORMALIZED);
    EXPECT_EQ(std::string(path), std::string(expected));
    EXPECT_EQ(length, strlen(expected));

    char tiny[4];
    EXPECT_EQ(GetFinalPathNameByHandleA(probe, tiny, sizeof(tiny), FILE_NAME_NORMALIZED), length + 1);
    DWORD count = 0;
    // The handle was opened with no access rights, so it can name the file but not read it.
    EXPECT_FALSE(ReadFile(probe, tiny, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(probe);
}

// A full name is the working folder joined with the name as it stands: a link in the folder is
// not followed and ".." is left for the system, which takes it through the link.
TEST_F(KernelNames, FullNameJoinsTheWorkingFolderAndNameAsTheyStand)
{
    // The working folder belongs to the whole process, so it is remembered here and restored at
    // the end for the tests that follow.
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    char here[PATH_MAX];
    // Read back rather than taken from folder_, since getcwd gives a path free of links and the
    // two may differ.
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    // Copied into a string because the buffer is used again as an output buffer further down.
    const std::string folder = here;
    struct Case {
        const char* name;
        std::string full;
        const char* filePart;
    } cases[] = {
        {"rel.map", folder + "/rel.map", "rel.map"},
        {"sub/../rel.map", folder + "/sub/../rel.map", "rel.map"},
        {"/abs/olute.map", "/abs/olute.map", "olute.map"},
        {"sub/", folder + "/sub/", nullptr},
    };
    for (const Case& c : cases) {
        char full[PATH_MAX];
        char* part = nullptr;
        DWORD length = GetFullPathNameA(c.name, sizeof(full), full, &part);
        EXPECT_EQ(std::string(full), c.full) << c.name;
        EXPECT_EQ(length, c.full.size()) << c.name;
        // EXPECT_STREQ takes two null pointers as equal, which the "sub/" case relies on: a name
        // ending in a slash has no file part.
        EXPECT_STREQ(part, c.filePart) << c.name;
        // Too small a buffer is told the room the name needs, its end included.
        char tiny[4];
        EXPECT_EQ(GetFullPathNameA(c.name, sizeof(tiny), tiny, nullptr), c.full.size() + 1) << c.name;
        EXPECT_EQ(GetFullPathNameA(c.name, 0, nullptr, nullptr), c.full.size() + 1) << c.name;
    }
    // An empty or null name gives 0, which can't be mistaken for a needed size.
    EXPECT_EQ(GetFullPathNameA("", sizeof(here), here, nullptr), 0u);
    EXPECT_EQ(GetFullPathNameA(nullptr, sizeof(here), here, nullptr), 0u);
    ASSERT_EQ(chdir(cwd), 0);
}

// The program's own handle is stable over calls, and a module of another name is not found. The
// argument vector is then set and emptied again.
TEST(KernelModule, ModuleHandleAndArguments)
{
    HMODULE self = GetModuleHandleA(nullptr);
    EXPECT_NE(self, nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), self);
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    char program[] = "zanso";
    char file[] = "level1.map";
    char* argv[] = {program, file, nullptr};
    KernelSetArguments(2, argv);
    ASSERT_EQ(__argc, 2);
    EXPECT_STREQ(__argv[1], "level1.map");
    // Even with no arguments the vector is not null but holds a closing null entry, so code that
    // walks __argv to its end needs no check first.
    KernelSetArguments(0, nullptr);
    EXPECT_EQ(__argc, 0);
    ASSERT_NE(__argv, nullptr);
    EXPECT_EQ(__argv[0], nullptr);
}

}  // namespace
