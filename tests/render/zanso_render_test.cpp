// zanso-render as a user runs it: its pictures against the editor's own view of the same map,
// its thumbnails against the average of the full picture, and its refusals of bad input.
#include <sys/mount.h>
#include <sys/stat.h>

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <dirent.h>
#include <gtest/gtest.h>

#include <random>

#include "png/png_codec.h"
#include "tests/app/scenario.h"
#include "tests/support/processes.h"
#include "view/map_view.h"

using namespace scenario;

namespace {

// The tests run the zanso-render program as a separate process and check its exit code, its
// standard error and the picture it leaves. The maps come from WriteMap, mostly filled by
// MixedCells, and ReadPicture decodes the results. Each picture is held against something worked
// out apart from the tool: the view the editor paints in this process, or averages taken here from
// the full picture. The failure tests compare folder listings and file bytes before and after a
// run, so leftovers and damaged output show up as well.
struct ToolRun {
    int code = -1;
    std::string error;  // standard error
};

// Runs zanso-render with the arguments, its standard error kept in a file.
ToolRun RenderTool(const std::vector<std::string>& args)
{
    std::string errors = support::ProcessScratch().Path("render.stderr");
    // The shell takes the error file as $0 and the program with its arguments as "$@", so names
    // with spaces stay whole. With exec the tool replaces the shell, and the exit code waited for
    // is the tool's own.
    std::vector<std::string> shellArgs = {"-c", "exec \"$@\" 2>\"$0\"", errors, ZANSO_RENDER};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    std::string problem;
    pid_t pid = support::Spawn("/bin/sh", shellArgs, &problem);
    // An EXPECT, since ASSERT works only in functions that return void; a run that did not start
    // is reported with code -1.
    EXPECT_GT(pid, 0) << problem;
    ToolRun run;
    run.code = pid > 0 ? support::WaitExit(pid, 60000) : -1;
    run.error = support::GetFile(errors);
    return run;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // Rows follow one another without padding. Nothing is checked here, so callers keep x and y
    // inside the picture.
    uint32_t At(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

bool ReadPicture(const std::string& path, Picture* picture)
{
    std::string bytes = support::GetFile(path);
    return pngcodec::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &picture->pixels,
                            &picture->width, &picture->height);
}

// Every cell value the view distinguishes, empty cells and one without a picture included.
std::vector<MapCell> MixedCells(int width, int height, unsigned seed)
{
    // The standard fixes this generator's sequence, so a seed gives the same map on every run.
    std::mt19937 random(seed);
    std::vector<MapCell> cells;
    for (int row = 0; row < height; row++) {
        for (int column = 0; column < width; column++) {
            int pick = (int)(random() % 50);
            // Picks 0 to 44 are used as they are, 45 becomes 200 and 46 to 49 become 0, so five
            // picks in fifty give a 0.
            cells.push_back({column, row, pick < 45 ? pick : pick == 45 ? 200 : 0});
        }
    }
    return cells;
}

// Lists names only, without going into subfolders. A folder that cannot be opened gives an empty
// list.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    // readdir promises no order, and the callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// The view's painted area against the picture at the view's scroll position.
void ExpectViewMatches(const Picture& picture)
{
    // At does not check its range, so a view reaching past the picture has to stop the comparison
    // here.
    ASSERT_LE(ScrollX + ViewWidth, picture.width);
    ASSERT_LE(ScrollY + ViewHeight, picture.height);
    int differing = 0;
    for (int y = 0; y < ViewHeight; y++) {
        for (int x = 0; x < ViewWidth; x++) {
            // Mismatches are counted, so a wrong picture gives one failure and not one for each
            // pixel.
            differing += ViewPixel(x, y) != picture.At(ScrollX + x, ScrollY + y);
        }
    }
    EXPECT_EQ(differing, 0) << "at scroll " << ScrollX << ", " << ScrollY;
}

TEST(ZansoRender, FullSizePictureIsTheEditorsViewPixelForPixel)
{
    std::string map = WriteMap("mixed.map", 60, 45, MixedCells(60, 45, 7));
    std::string out = support::ProcessScratch().Path("mixed.png");
    ToolRun run = RenderTool({map, out});
    ASSERT_EQ(run.code, 0) << run.error;
    EXPECT_EQ(run.error, "");
    Picture picture;
    ASSERT_TRUE(ReadPicture(out, &picture));
    // A cell is 16 pixels wide and the picture has 6 more: 60 * 16 + 6 = 966.
    EXPECT_EQ(picture.width, 60 * 16 + 6);
    EXPECT_EQ(picture.height, 45 * 16 + 6);

    headless::Start({map});
    ASSERT_NE(MainSurface(), 0u);
    ExpectViewMatches(picture);
    // A page to the right and one down on the scroll bars, then the same comparison there.
    ClickView(ViewWidth - SCROLL_BAR - 4, ViewHeight + SCROLL_BAR / 2);
    ClickView(ViewWidth + SCROLL_BAR / 2, ViewHeight - SCROLL_BAR - 4);
    // Had the clicks not scrolled the view, the second comparison would only repeat the first.
    ASSERT_GT(ScrollX, 0);
    ASSERT_GT(ScrollY, 0);
    ExpectViewMatches(picture);
}

TEST(ZansoRender, ThumbnailIsTheAverageOfTheFullPictureUnderEachPixel)
{
    struct Case {
        int width, height, size;
    };
    // Wide, tall, square and tiny maps; pixels over a hundred cells each, whose sums outgrow
    // what one word of packed channels holds; a size that leaves the picture as it is.
    const Case cases[] = {{50, 20, 100}, {9, 40, 57}, {8, 8, 31}, {30, 30, 256}, {40, 40, 4}, {10, 10, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.size);
        // The size also serves as the seed, so the cases differ in their cells too.
        std::string map = WriteMap("thumb.map", c.width, c.height, MixedCells(c.width, c.height, c.size));
        std::string full = support::ProcessScratch().Path("full.png");
        std::string thumb = support::ProcessScratch().Path("thumb.png");
        ASSERT_EQ(RenderTool({map, full}).code, 0);
        ToolRun run = RenderTool({map, thumb, "--size", std::to_string(c.size)});
        ASSERT_EQ(run.code, 0) << run.error;
        Picture big, small;
        ASSERT_TRUE(ReadPicture(full, &big));
        ASSERT_TRUE(ReadPicture(thumb, &small));
        int longer = std::max(big.width, big.height);
        // A thumbnail is never larger than the full picture: a 10 by 10 map is 166 pixels wide, so
        // size 5000 gives 166.
        int side = std::min(c.size, longer);
        EXPECT_EQ(std::max(small.width, small.height), side);
        // Adding half the divisor rounds to the nearest pixel, and the 1 keeps a very thin map
        // from vanishing. For the 50 by 20 map at 100, the picture is 806 by 326, so the height is
        // (326 * 100 + 403) / 806 = 40.
        EXPECT_EQ(small.width, std::max(1, (big.width * side + longer / 2) / longer));
        EXPECT_EQ(small.height, std::max(1, (big.height * side + longer / 2) / longer));
        int differing = 0;
        for (int oy = 0; oy < small.height; oy++) {
            // Row oy covers the picture's rows from y0 up to but not including y1. One row's end
            // is the next one's start, so no row is skipped or counted twice. With 326 rows over
            // 40, row 0 takes 0 to 7 and row 1 takes 8 to 15, while row 6 takes nine, 48 to 56.
            int y0 = (int)((int64_t)big.height * oy / small.height);
            int y1 = (int)((int64_t)big.height * (oy + 1) / small.height);
            for (int ox = 0; ox < small.width; ox++) {
                int x0 = (int)((int64_t)big.width * ox / small.width);
                int x1 = (int)((int64_t)big.width * (ox + 1) / small.width);
                uint64_t sum[3] = {0, 0, 0};
                for (int y = y0; y < y1; y++) {
                    for (int x = x0; x < x1; x++) {
                        for (int k = 0; k < 3; k++) {
                            // The shifts are 16, 8 and 0, so the channels are summed from the
                            // highest byte down, the order in which they are packed again below.
                            sum[k] += (big.At(x, y) >> (16 - 8 * k)) & 0xFF;
                        }
                    }
                }
                // Never zero: the thumbnail is no larger than the picture either way, so each of
                // its pixels covers at least one.
                uint64_t area = (uint64_t)(x1 - x0) * (y1 - y0);
                uint32_t expected = 0;
                for (int k = 0; k < 3; k++) {
                    // Rounds to the nearest value: a sum of 10 over 4 pixels gives (10 + 2) / 4 =
                    // 3.
                    expected = expected << 8 | (uint32_t)((sum[k] + area / 2) / area);
                }
                differing += small.At(ox, oy) != expected;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(ZansoRender, BadInputGivesOneLineAnExitCodeAndNoPicture)
{
    support::ScratchFolder folder("zanso-render");
    ASSERT_TRUE(folder.Ok());
    std::string good = WriteMap("good.map", 8, 8, {{1, 1, 5}});
    std::string notMap = folder.Path("notmap.map");
    // The five letters match and only the byte after them is wrong, so a check of the letters
    // alone would let this through.
    support::PutFile(notMap, "ZANSO-but not a map at all");
    std::string tooWide = WriteMap("wide.map", 8, 8, {});
    {
        std::string bytes = support::GetFile(tooWide);
        // The low byte comes first: 0x0191 is 401, one more than the largest width allowed.
        bytes[6] = (char)0x91;  // width 401
        bytes[7] = 0x01;
        support::PutFile(tooWide, bytes);
    }
    std::string tall = WriteMap("tall.map", 8, 8, {});
    {
        std::string bytes = support::GetFile(tall);
        // This is the highest byte of the height, so its top bit is the sign.
        bytes[13] = (char)0x80;  // a negative height
        support::PutFile(tall, bytes);
    }
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // 1 when a file cannot be read or written, 2 when the command line itself is wrong.
        int code;
        // Without the program's name and the line end, which the comparison below adds.
        std::string line;
    };
    const std::string out = folder.Path("out.png");
    const Case cases[] = {
        {"missing file",
         {folder.Path("none.map"), out},
         1,
         folder.Path("none.map") + ": cannot open the map file"},
        {"not a map",
         {notMap, out},
         1,
         notMap + ": not a map file (it does not begin with ZANSO and a zero byte)"},
        {"width out of range",
         {tooWide, out},
         1,
         tooWide + ": the map's width or height in its header is out of range (0 to 400)"},
        {"negative height",
         {tall, out},
         1,
         tall + ": the map's width or height in its header is out of range (0 to 400)"},
        {"unwritable output",
         {good, folder.Path("no/such/folder.png")},
         1,
         "cannot write " + folder.Path("no/such/folder.png")},
        {"output is a folder", {good, folder.Path("")}, 1, "cannot write " + folder.Path("")},
        {"no output", {good}, 2, "usage: zanso-render IN.map OUT.png [--size N]"},
        {"size zero",
         {good, out, "--size", "0"},
         2,
         "--size takes a whole number of pixels from 1 to 16384, not \"0\""},
        {"size not a number",
         {good, out, "--size", "12px"},
         2,
         "--size takes a whole number of pixels from 1 to 16384, not \"12px\""},
        {"size missing", {good, out, "--size"}, 2, "--size needs a number of pixels"},
    };
    // Taken once the input files are in place, so any difference after a run is something the tool
    // left behind.
    std::vector<std::string> before = FilesIn(folder.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolRun run = RenderTool(c.args);
        EXPECT_EQ(run.code, c.code);
        // The whole of standard error is compared, so a second line would fail too.
        EXPECT_EQ(run.error, "zanso-render: " + c.line + "\n");
        EXPECT_EQ(FilesIn(folder.Path()), before);
    }
    // An earlier picture stays whole when a later run fails, and a good run leaves only it.
    ASSERT_EQ(RenderTool({good, out}).code, 0);
    std::string first = support::GetFile(out);
    // The output exists by now, so a tool that emptied it before reading the map would be caught
    // here.
    EXPECT_EQ(RenderTool({notMap, out}).code, 1);
    EXPECT_EQ(support::GetFile(out), first);
    before.push_back("out.png");
    // FilesIn returns sorted names, so the expected list has to be sorted again after the
    // addition.
    std::sort(before.begin(), before.end());
    EXPECT_EQ(FilesIn(folder.Path()), before);
}

// A run killed at any moment, or one whose disk fills up, leaves the earlier picture whole
// or a whole new one, never part of one.
TEST(ZansoRender, KilledOrFullRunsLeaveTheEarlierPictureWhole)
{
    support::ScratchFolder folder("zanso-render-faults");
    ASSERT_TRUE(folder.Ok());
    // The two maps differ in size so that the picture's width tells which run made it: 134 pixels
    // for this one, 6406 for the large one.
    std::string small = WriteMap("small.map", 8, 8, MixedCells(8, 8, 3));
    std::string large = WriteMap("large.map", 400, 400, MixedCells(400, 400, 4));
    const std::string out = folder.Path("out.png");
    ASSERT_EQ(RenderTool({small, out}).code, 0);
    const std::string earlier = support::GetFile(out);
    // From before the map is read to about when the picture is written.
    for (int delayMs : {1, 20, 80, 160, 240, 320, 400}) {
        SCOPED_TRACE(testing::Message() << "killed after " << delayMs << " ms");
        // An earlier round may have finished and replaced the picture, so each round starts from
        // the same bytes.
        support::PutFile(out, earlier);
        std::string problem;
        // Started directly, because RenderTool returns only when the run is over and this one must
        // be killed on the way.
        pid_t pid = support::Spawn(ZANSO_RENDER, {large, out}, &problem);
        ASSERT_GT(pid, 0) << problem;
        usleep(delayMs * 1000);
        if (pid > 0) {
            support::Signal(pid, SIGKILL);
        }
        // The process has to be gone before the file is read, or it could still change it between
        // the checks.
        support::Wait(pid, 60000);
        std::string now = support::GetFile(out);
        // Both outcomes are allowed. If the bytes changed, they must decode as a whole picture of
        // the large map's size.
        if (now != earlier) {
            Picture picture;
            ASSERT_TRUE(ReadPicture(out, &picture));
            EXPECT_EQ(picture.width, 400 * 16 + 6);
            EXPECT_EQ(picture.height, 400 * 16 + 6);
        }
    }

    // A genuinely full file system: a tiny tmpfs in a mount namespace of this test process,
    // which the tool's runs inherit.
    std::string tiny = folder.Path("tiny");
    ASSERT_EQ(mkdir(tiny.c_str(), 0755), 0);
    // The order matters: first a mount namespace of its own, then private propagation so that the
    // new mount does not spread to the rest of the system, then the tmpfs. Each step needs
    // privileges a test run may lack.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", tiny.c_str(), "tmpfs", 0, "size=64k") != 0) {
        // The killed runs above have been checked by now; only the full disk part is left out.
        GTEST_SKIP() << "no private tmpfs can be mounted here";
    }
    const std::string full = tiny + "/out.png";
    // The earlier picture is small enough for the 64 KB disk, while the large map's full picture
    // is not.
    support::PutFile(full, earlier);
    ToolRun run = RenderTool({large, full});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.error, "zanso-render: cannot write " + full + "\n");
    EXPECT_EQ(support::GetFile(full), earlier);
    // A partial file left behind would show up here, and could also take the room the thumbnail
    // needs.
    EXPECT_EQ(FilesIn(tiny), std::vector<std::string>{"out.png"});
    // A thumbnail fits, and replaces the earlier picture.
    ASSERT_EQ(RenderTool({large, full, "--size", "64"}).code, 0);
    Picture thumbnail;
    ASSERT_TRUE(ReadPicture(full, &thumbnail));
    // The map is square, so both sides come out at the requested 64.
    EXPECT_EQ(thumbnail.width, 64);
    EXPECT_EQ(FilesIn(tiny), std::vector<std::string>{"out.png"});
    // A folder with something mounted on it cannot be removed, so the mount goes before the
    // scratch folder's scope ends.
    umount(tiny.c_str());
}

}  // namespace
