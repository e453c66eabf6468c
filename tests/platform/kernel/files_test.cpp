// Opening, reading, writing and closing files through the kernel's checked handles.
#include <windows.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <cstring>

#include "kernel_internal.h"
#include "tests/platform/kernel/kernel_test_support.h"

namespace {

using KernelFiles = ScratchTest;

// Never creates a file. Failure is INVALID_HANDLE_VALUE, not null, so the tests compare with that.
HANDLE OpenForRead(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Asks for write access only, so a handle from here cannot read; the tests check the contents by
// path with GetFile.
HANDLE OpenForWrite(const std::string& path, DWORD disposition)
{
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(KernelFiles, WritesAndReadsBackWithShortReadAtEnd)
{
    HANDLE out = OpenForWrite(Path("a.bin"), CREATE_ALWAYS);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    // A successful open sets the last error too: success for a new file here, ERROR_ALREADY_EXISTS
    // when CREATE_ALWAYS or OPEN_ALWAYS finds one.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(out, "hello", 5, &written, nullptr));
    EXPECT_EQ(written, 5u);
    EXPECT_TRUE(FlushFileBuffers(out));
    EXPECT_TRUE(CloseHandle(out));

    HANDLE in = OpenForRead(Path("a.bin"));
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    char buffer[16] = {};
    // Starts at a value the read cannot give, so a count left unset would show.
    DWORD read = 99;
    ASSERT_TRUE(ReadFile(in, buffer, sizeof(buffer), &read, nullptr));
    EXPECT_EQ(read, 5u);
    EXPECT_EQ(std::string(buffer, read), "hello");
    // At the end of the file a read succeeds with a count of 0, so a reading loop has to stop on
    // the count, not on a failure.
    ASSERT_TRUE(ReadFile(in, buffer, sizeof(buffer), &read, nullptr));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(CloseHandle(in));
}

TEST_F(KernelFiles, DispositionsCreateTruncateAndRefuseAsDocumented)
{
    std::string path = Path("d.bin");
    HANDLE h = OpenForWrite(path, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(OpenForWrite(path, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));

    PutFile(path, "old content");
    // OPEN_ALWAYS and CREATE_ALWAYS report the same code for an existing file; only the contents
    // afterwards tell them apart, kept here and emptied below. The error is read before
    // CloseHandle, which could change it.
    h = OpenForWrite(path, OPEN_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(h);
    EXPECT_EQ(GetFile(path), "old content");

    h = OpenForWrite(path, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(h);
    EXPECT_EQ(GetFile(path), "");

    PutFile(path, "again");
    h = OpenForWrite(path, TRUNCATE_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(GetFile(path), "");
    // TRUNCATE_EXISTING needs a file to empty and does not create one.
    EXPECT_EQ(OpenForWrite(Path("none"), TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(KernelFiles, MissingFilesAndFoldersGiveTheirOwnErrors)
{
    // Opening a path and asking for its attributes must agree on the error. A missing last
    // component is a missing file, a missing folder on the way is a missing path, and an empty
    // name counts as the latter.
    struct Case {
        std::string path;
        DWORD error;
    } cases[] = {
        {Path("missing.map"), ERROR_FILE_NOT_FOUND},
        {Path("no-folder/missing.map"), ERROR_PATH_NOT_FOUND},
        {"", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(OpenForRead(c.path), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(GetFileAttributesA(c.path.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A creating disposition makes the file but not the folders leading to it.
    EXPECT_EQ(OpenForWrite(Path("no-folder/new.map"), CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(KernelFiles, FoldersAndPipesAreNotOpenedAsFiles)
{
    // On Linux, open() on a directory succeeds for reading, so the refusal has to come from a
    // check of the file type.
    EXPECT_EQ(OpenForRead(folder_), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // A pipe without a writer would block the reader for ever.
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    EXPECT_EQ(OpenForRead(Path("pipe")), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(KernelFiles, ReadOnlyFileRefusesWritingForRootToo)
{
    std::string path = Path("ro.map");
    PutFile(path, "keep me");
    // Root passes the permission bits in open(), so the refusal must come from looking at the mode
    // itself.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // CREATE_NEW is left out because it fails on an existing file anyway.
    for (DWORD disposition :
         {DWORD(OPEN_EXISTING), DWORD(CREATE_ALWAYS), DWORD(OPEN_ALWAYS), DWORD(TRUNCATE_EXISTING)}) {
        SCOPED_TRACE(disposition);
        EXPECT_EQ(OpenForWrite(path, disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    // Two of the dispositions truncate, so this shows that the refusal came before the file was
    // emptied.
    EXPECT_EQ(GetFile(path), "keep me");
    HANDLE in = OpenForRead(path);
    EXPECT_NE(in, INVALID_HANDLE_VALUE);
    CloseHandle(in);
}

TEST_F(KernelFiles, ClosedStaleAndForeignHandlesAreRefused)
{
    PutFile(Path("first"), "first");
    PutFile(Path("second"), "second");
    HANDLE first = OpenForRead(Path("first"));
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(first));
    // The next file takes the freed slot; the old handle must not reach it.
    HANDLE second = OpenForRead(Path("second"));
    ASSERT_NE(second, INVALID_HANDLE_VALUE);

    // The live handle's bits are the raw material for the near misses below, which differ from it
    // only in slot or in upper bits.
    uintptr_t value = reinterpret_cast<uintptr_t>(second);
    HANDLE bad[] = {
        first,
        nullptr,
        INVALID_HANDLE_VALUE,
        reinterpret_cast<HANDLE>(value + 1),              // a slot never handed out
        reinterpret_cast<HANDLE>(value & 0x0FFFFFFFu),    // the right slot under another tag
        reinterpret_cast<HANDLE>(uintptr_t{0x10010001}),  // shaped like a window handle
    };
    for (HANDLE h : bad) {
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(h));
        char buffer[8];
        // Non-zero on purpose: a refused read must still set the count to 0.
        DWORD count = 7;
        // Cleared so that the code checked after ReadFile cannot be left over from the previous
        // handle.
        SetLastError(0);
        EXPECT_FALSE(ReadFile(h, buffer, sizeof(buffer), &count, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(count, 0u);
        EXPECT_FALSE(WriteFile(h, "x", 1, &count, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(FlushFileBuffers(h));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(CloseHandle(h));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    // None of those calls touched the live file.
    char buffer[8] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(second, buffer, sizeof(buffer), &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "second");
    EXPECT_TRUE(CloseHandle(second));
    // The handle goes stale with the first close, so a double close is an error and cannot hit a
    // later file in that slot.
    EXPECT_FALSE(CloseHandle(second));
}

TEST_F(KernelFiles, BuffersCountsAndAccessAreChecked)
{
    PutFile(Path("f"), "data");
    HANDLE in = OpenForRead(Path("f"));
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    char buffer[4];
    DWORD count = 0;
    EXPECT_FALSE(ReadFile(in, nullptr, 4, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
    // Only two bytes fit between this address and the top of the address space, so a length of 4
    // wraps round.
    EXPECT_FALSE(ReadFile(in, reinterpret_cast<void*>(UINTPTR_MAX - 1), 4, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
    // With no OVERLAPPED structure the count pointer is required, as there is no other way to
    // report the length.
    EXPECT_FALSE(ReadFile(in, buffer, 4, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(WriteFile(in, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // A null buffer is fine when no bytes are asked for.
    EXPECT_TRUE(ReadFile(in, nullptr, 0, &count, nullptr));
    // The refused calls consumed nothing.
    ASSERT_TRUE(ReadFile(in, buffer, 4, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "data");
    CloseHandle(in);

    HANDLE out = OpenForWrite(Path("g"), CREATE_ALWAYS);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ReadFile(out, buffer, 4, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(WriteFile(out, nullptr, 3, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
    CloseHandle(out);
    EXPECT_EQ(GetFile(Path("g")), "");
}

TEST_F(KernelFiles, WriteToFullDeviceFailsWithDiskFull)
{
    // Linux lets /dev/full be opened but fails each write with "no space left", which must arrive
    // as ERROR_DISK_FULL. It also shows that a character device opens where folders and pipes do
    // not.
    HANDLE full = OpenForWrite("/dev/full", OPEN_EXISTING);
    ASSERT_NE(full, INVALID_HANDLE_VALUE);
    DWORD written = 99;
    EXPECT_FALSE(WriteFile(full, "abc", 3, &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(written, 0u);
    CloseHandle(full);
}

TEST_F(KernelFiles, WriteBudgetSimulatesFullFileSystem)
{
    HANDLE out = OpenForWrite(Path("budget"), CREATE_ALWAYS);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    // The budget counts bytes across calls: "abc" leaves 2, so "defg" writes only "de" and fails
    // with a count of 2, and "h" then writes nothing.
    KernelFailWritesAfter(5);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(out, "abc", 3, &written, nullptr));
    EXPECT_FALSE(WriteFile(out, "defg", 4, &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(written, 2u);
    EXPECT_FALSE(WriteFile(out, "h", 1, &written, nullptr));
    EXPECT_EQ(written, 0u);
    // A negative budget lifts the limit. The setting is not tied to a handle, so it has to be
    // undone before other writes can succeed.
    KernelFailWritesAfter(-1);
    EXPECT_TRUE(WriteFile(out, "!", 1, &written, nullptr));
    CloseHandle(out);
    // The partial write stays in the file: "abc", then "de", then "!" once the limit is gone.
    EXPECT_EQ(GetFile(Path("budget")), "abcde!");
}

}  // namespace
