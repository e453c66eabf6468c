// Saving under faults: saves killed at random moments, the leftovers of interrupted saves,
// a full disk under the in-place path, and links whose file does not exist yet.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/document/document_fixture.h"
#include "tests/support/scratch.h"

namespace {

// The file a save of a map of the given size, every cell holding `value`, must give.
std::string UniformMapBytes(int width, int height, unsigned char value)
{
    std::string bytes("ZANSO\0", 6);
    for (int side : {width, height}) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<char>(side >> shift));
        }
    }
    bytes.append(static_cast<size_t>(width) * height, static_cast<char>(value));
    return bytes;
}

class SaveFaultTest : public DocumentFileTest {
protected:
    SaveFaultTest() : DocumentFileTest("zanso-save") {}

    // A map of the given size with every cell holding `value`.
    static void Fill(int width, int height, unsigned char value)
    {
        MapWidth = width;
        MapHeight = height;
        memset(MapGrid, value, sizeof(MapGrid));
    }

    // Names in the folder that start with `prefix`.
    std::vector<std::string> Entries(const std::string& prefix = "") const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            std::string name = entry.path().filename().string();
            if (name.compare(0, prefix.size(), prefix) == 0) {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs SaveMapFile in a child process, as another uid when `uid` is not -1, and gives its
    // result: 1 saved, 0 refused, -1 the child could not run as asked. `error` receives the
    // child's last error after the save.
    static int SaveInChild(uid_t uid = static_cast<uid_t>(-1), DWORD* error = nullptr)
    {
        int channel[2];
        if (pipe(channel) != 0) {
            return -1;
        }
        pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            if (uid != static_cast<uid_t>(-1) &&
                (setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0)) {
                _exit(100);
            }
            bool saved = SaveMapFile();
            DWORD last = GetLastError();
            bool told = write(channel[1], &last, sizeof(last)) == static_cast<ssize_t>(sizeof(last));
            _exit(!told ? 101 : saved ? 0 : 1);
        }
        close(channel[1]);
        if (child < 0) {
            close(channel[0]);
            return -1;
        }
        DWORD last = 0;
        bool heard = read(channel[0], &last, sizeof(last)) == static_cast<ssize_t>(sizeof(last));
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!heard || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
            return -1;
        }
        if (error != nullptr) {
            *error = last;
        }
        return WEXITSTATUS(status) == 0 ? 1 : 0;
    }
};

// Interrupted saves of old left files named after the target with a number; now they and
// any number of leftovers with random names are removed by the next save, and files of
// other targets or other names stay.
TEST_F(SaveFaultTest, LeftoversOfInterruptedSavesNeitherBlockASaveNorPileUp)
{
    for (int count : {100, 1000}) {
        SCOPED_TRACE(count);
        support::PutFile(Path("level.map"), UniformMapBytes(16, 16, 1));
        for (int n = 0; n < count; n++) {
            char name[64];
            snprintf(name, sizeof(name), n % 2 ? "level.map.~zanso%d" : "level.map.~zanso%016x", n);
            support::PutFile(Path(name), std::string(n % 7, 'x'));
        }
        support::PutFile(Path("other.map.~zanso5"), "another target's");
        support::PutFile(Path("level.map.notes"), "not ours");
        Use(Path("level.map"));
        Fill(40, 30, 7);
        ASSERT_TRUE(SaveMapFile());
        EXPECT_EQ(support::GetFile(Path("level.map")), UniformMapBytes(40, 30, 7));
        EXPECT_EQ(Entries(), (std::vector<std::string>{"level.map", "level.map.notes", "other.map.~zanso5"}));
    }
}

// A save is a child process killed with SIGKILL at a random moment of its run. After each
// round the target holds the complete previous map or the complete new one, and at most one
// file of an interrupted save is left beside it.
// Run once with the new file unnamed until complete and once with it named from the start,
// as on file systems without unnamed files.
class KilledSaveTest : public SaveFaultTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override
    {
        KernelDisableUnnamedFiles(false);
        SaveFaultTest::TearDown();
    }
};

TEST_P(KilledSaveTest, SavesKilledAtRandomMomentsLeaveTheOldOrTheNewFileWhole)
{
    KernelDisableUnnamedFiles(!GetParam());
    constexpr int ROUNDS = 240;
    std::string target = Path("level.map");
    support::PutFile(target, UniformMapBytes(400, 400, 200));
    Use(target);

    // How long a whole save takes here, so that the kills are spread over all of it.
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; i++) {
        Fill(400, 400, 200);
        ASSERT_EQ(SaveInChild(), 1);
    }
    long long saveMicros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count() /
        3;
    std::mt19937 random(12345);
    std::uniform_int_distribution<long long> delay(0, saveMicros + saveMicros / 5);

    int oldCount = 0, newCount = 0, mixedCount = 0, mostLeftovers = 0;
    std::string old = support::GetFile(target);
    for (int round = 0; round < ROUNDS; round++) {
        unsigned char value = static_cast<unsigned char>(round % 199 + 1);
        std::string fresh = UniformMapBytes(400, 400, value);
        Fill(400, 400, value);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            _exit(SaveMapFile() ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        usleep(static_cast<useconds_t>(delay(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0) << "an uninterrupted save failed in round " << round;
        }

        std::string now = support::GetFile(target);
        if (now == old) {
            oldCount++;
        } else if (now == fresh) {
            newCount++;
        } else {
            mixedCount++;
        }
        int leftovers = static_cast<int>(Entries("level.map.~zanso").size());
        mostLeftovers = std::max(mostLeftovers, leftovers);
        EXPECT_LE(leftovers, 1) << "round " << round;
        old = now;
    }
    printf("killed saves (%s new file): %d rounds, %d old, %d new, %d mixed, at most %d leftover\n",
           GetParam() ? "unnamed" : "named", ROUNDS, oldCount, newCount, mixedCount, mostLeftovers);
    RecordProperty("old", oldCount);
    RecordProperty("new", newCount);
    RecordProperty("mixed", mixedCount);
    EXPECT_EQ(mixedCount, 0);
    // The kills must have landed both before and after the rename for the test to mean much.
    EXPECT_GT(oldCount, 0);
    EXPECT_GT(newCount, 0);

    // A save that runs to the end clears what the interrupted ones left.
    Fill(400, 400, 3);
    ASSERT_TRUE(SaveMapFile());
    EXPECT_EQ(support::GetFile(target), UniformMapBytes(400, 400, 3));
    EXPECT_EQ(Entries(), std::vector<std::string>{"level.map"});
}

INSTANTIATE_TEST_SUITE_P(NewFile, KilledSaveTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Unnamed" : "Named";
                         });

// The folder refuses new files to this user but the file may be written, so the save goes
// in place; on a tmpfs too small for the new map it must refuse with the file untouched, and
// succeed where the map fits.
TEST_F(SaveFaultTest, InPlaceSaveOnAFullDiskLeavesThePreviousFileByteForByte)
{
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no private 64 KiB tmpfs can be mounted here (needs root)";
    }
    std::string file = Path("shared.map");
    std::string old = UniformMapBytes(20, 30, 9);
    ASSERT_EQ(old.size(), 614u);
    support::PutFile(file, old);
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
    Use(file);
    // Root makes files in any folder; another uid meets the folder's refusal.
    uid_t uid = geteuid() == 0 ? 65534 : static_cast<uid_t>(-1);

    Fill(400, 400, 5);
    DWORD error = ERROR_SUCCESS;
    EXPECT_EQ(SaveInChild(uid, &error), 0);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(support::GetFile(file), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"shared.map"});

    Fill(100, 100, 6);
    EXPECT_EQ(SaveInChild(uid), 1);
    EXPECT_EQ(support::GetFile(file), UniformMapBytes(100, 100, 6));
    // A smaller map written in place leaves nothing of the larger one after it.
    Fill(10, 10, 4);
    EXPECT_EQ(SaveInChild(uid), 1);
    EXPECT_EQ(support::GetFile(file), UniformMapBytes(10, 10, 4));
    umount(folder_.c_str());
}

// A link whose file does not exist yet: the save makes that file and the link stays a link;
// a failed save makes nothing.
TEST_F(SaveFaultTest, SaveThroughADanglingLinkWritesTheFileItNames)
{
    ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
    ASSERT_EQ(symlink("real/level.map", Path("link.map").c_str()), 0);
    Use(Path("link.map"));
    Fill(16, 16, 2);

    KernelFailWritesAfter(100);
    EXPECT_FALSE(SaveMapFile());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    KernelFailWritesAfter(-1);
    EXPECT_FALSE(std::filesystem::exists(Path("real/level.map")));

    ASSERT_TRUE(SaveMapFile());
    struct stat status;
    ASSERT_EQ(lstat(Path("link.map").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(support::GetFile(Path("real/level.map")), UniformMapBytes(16, 16, 2));
    EXPECT_EQ(std::filesystem::directory_iterator(Path("real"))->path().filename(), "level.map");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"link.map", "real"}));
}

}  // namespace
