// The kernel calls a careful save is built from: files without a name until they are
// closed, reserving space, cutting a file at the file pointer, listing a folder by pattern
// and the attributes of a link whose file is missing.
#include <windows.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tests/platform/kernel/kernel_test_support.h"

namespace {

using KernelSaveCalls = ScratchTest;

// A short write counts as failure even when the call itself succeeds. The size is narrowed to a
// DWORD, so the text must stay below 4 GiB.
bool WriteAll(HANDLE file, const std::string& bytes)
{
    DWORD written = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

TEST_F(KernelSaveCalls, TemporaryNewFileTakesItsNameOnlyWhenClosed)
{
    std::string name = Path("new.tmp");
    HANDLE file =
        CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteAll(file, "complete"));
    // The whole folder is checked, not just the name, so a helper file under some other name would
    // fail as well.
    EXPECT_TRUE(std::filesystem::is_empty(folder_)) << "the file was visible before it was closed";
    ASSERT_TRUE(CloseHandle(file));
    EXPECT_EQ(GetFile(name), "complete");

    // The name is taken: refused at once, and refused at close when it was taken meanwhile.
    EXPECT_EQ(
        CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    std::string other = Path("other.tmp");
    file =
        CreateFileA(other.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteAll(file, "late"));
    // Another writer takes the name while the handle is open. Closing must then fail and leave
    // that writer's content, so callers have to check the result of CloseHandle.
    PutFile(other, "first");
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(GetFile(other), "first");

    // A process that dies before closing the file leaves nothing behind.
    pid_t child = fork();
    if (child == 0) {
        HANDLE orphan = CreateFileA(Path("orphan.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY, nullptr);
        // _exit runs no destructors or exit handlers, so the handle is not closed by CloseHandle
        // and the child does not tear down the scratch folder its parent still uses.
        _exit(orphan != INVALID_HANDLE_VALUE && WriteAll(orphan, "lost") ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    // The child must have created and written the file; otherwise its absence below would prove
    // nothing.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::exists(Path("orphan.tmp")));
}

TEST_F(KernelSaveCalls, AllocationReservesWithoutChangingAndCutsWhenSmaller)
{
    std::string name = Path("file");
    PutFile(name, "0123456789");
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILE_ALLOCATION_INFO room = {};
    room.AllocationSize.QuadPart = 1 << 20;
    ASSERT_TRUE(SetFileInformationByHandle(file, FileAllocationInfo, &room, sizeof(room)));
    EXPECT_EQ(GetFile(name), "0123456789");
    struct stat status;
    ASSERT_EQ(stat(name.c_str(), &status), 0);
    // st_blocks counts units of 512 bytes, so 1 << 20 bytes need at least 2048 of them, though the
    // content is still ten bytes long.
    EXPECT_GE(status.st_blocks * 512, 1 << 20);
    // More than any disk holds is refused with the file as it was.
    room.AllocationSize.QuadPart = 1LL << 60;
    EXPECT_FALSE(SetFileInformationByHandle(file, FileAllocationInfo, &room, sizeof(room)));
    EXPECT_EQ(GetFile(name), "0123456789");
    // Four is less than the ten bytes present, so this allocation cuts the content to "0123".
    room.AllocationSize.QuadPart = 4;
    ASSERT_TRUE(SetFileInformationByHandle(file, FileAllocationInfo, &room, sizeof(room)));
    EXPECT_EQ(GetFile(name), "0123");
    // SetEndOfFile cuts at the file pointer, here after two bytes written.
    ASSERT_TRUE(WriteAll(file, "ab"));
    // The file pointer was still at 0, so writing "ab" makes "ab23" and moves it to 2; the cut
    // there leaves "ab".
    ASSERT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(GetFile(name), "ab");
    // A structure one byte short is refused as an invalid parameter.
    EXPECT_FALSE(SetFileInformationByHandle(file, FileAllocationInfo, &room, sizeof(room) - 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(file);
}

TEST_F(KernelSaveCalls, FindFirstFileMatchesWin32WildcardsOnly)
{
    // Names here may hold the wildcards themselves, which match only as wildcards.
    for (const char* name : {"a.map", "a.map.~1", "a.map.~22", "b[1].map", "b1.map", "ab.map", "*?.map"}) {
        PutFile(Path(name), "x");
    }
    ASSERT_EQ(mkdir(Path("a.map.~dir").c_str(), 0755), 0);
    struct Case {
        const char* pattern;
        std::vector<std::string> found;
    };
    // Brackets are ordinary characters here: "b[1].map" finds only itself, where a shell pattern
    // would find "b1.map". A question mark stands for one character, so "a.map.~?" leaves out
    // "a.map.~22".
    const Case cases[] = {
        {"a.map.~*", {"a.map.~1", "a.map.~22", "a.map.~dir"}},
        {"a.map.~?", {"a.map.~1"}},
        {"b[1].map", {"b[1].map"}},
        {"*b*.map", {"ab.map", "b1.map", "b[1].map"}},
        {"a.map", {"a.map"}},
        {"*.map", {"*?.map", "a.map", "ab.map", "b1.map", "b[1].map"}},
        {"??.map", {"*?.map", "ab.map", "b1.map"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::vector<std::string> found;
        WIN32_FIND_DATAA data;
        HANDLE listing = FindFirstFileA(Path(c.pattern).c_str(), &data);
        ASSERT_NE(listing, INVALID_HANDLE_VALUE);
        do {
            found.push_back(data.cFileName);
            bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            EXPECT_EQ(folder, found.back() == "a.map.~dir");
        } while (FindNextFileA(listing, &data));
        // The end of the listing is told from a failure by this error, which must be read before
        // FindClose can change it.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(listing));
        // A folder is listed in no promised order, so the names are sorted. The expected lists are
        // in byte order, which puts "b1.map" before "b[1].map".
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found);
    }
    WIN32_FIND_DATAA data;
    // A pattern without a match and a folder that does not exist give different errors.
    EXPECT_EQ(FindFirstFileA(Path("none*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA(Path("missing/*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(KernelSaveCalls, DanglingLinkIsAReparsePointAndCreatingThroughItKeepsIt)
{
    // The link's target is relative, so it is resolved from the folder holding the link, not from
    // the working folder.
    ASSERT_EQ(symlink("target.map", Path("link.map").c_str()), 0);
    EXPECT_EQ(GetFileAttributesA(Path("link.map").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT));
    HANDLE file = CreateFileA(Path("link.map").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // OPEN_ALWAYS succeeds either way; the last error tells a new file from one already there,
    // which would give ERROR_ALREADY_EXISTS.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "the file was made, not found";
    CloseHandle(file);
    // With its target now present, the same link reports the attributes of the file behind it.
    EXPECT_EQ(GetFileAttributesA(Path("link.map").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    struct stat status;
    ASSERT_EQ(lstat(Path("link.map").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_TRUE(std::filesystem::exists(Path("target.map")));
}

}  // namespace
