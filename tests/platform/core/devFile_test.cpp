/*
 * Checks how the parts of a data file name become one path below a hard-disk root or a disc root,
 * and how files are then opened, looked for and required. The path tests touch no files: they set
 * the installation globals and compare the string, the return value and the message boxes. The
 * file tests extend the same fixture and point both roots at a temporary tree, so that a request
 * passes through path building to real files whose names differ in case. Both kinds rely on the
 * globals being saved before they are changed and restored after each test.
 */
#include "platform/core/devFile.h"
#include "port/win32/messageBox.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace port::win32;
namespace fs = std::filesystem;

namespace {

// Paths of the installation for one test; restored afterwards.
class DataPaths : public testing::Test {
protected:
    // The old values must be saved before the new ones are assigned, because TearDown puts back
    // whatever was saved here. Type 0 has no bit set, so a test that needs reads from the disc has
    // to set its own bit.
    void SetUp() override {
        savedRoot = gRootDirectory;
        savedDisc = gCdRomDirectory;
        savedType = gInstallationType;
        gRootDirectory = "C:\\Games\\TW";
        gCdRomDirectory = "D:\\Data";
        gInstallationType = 0;
        // The tests compare absolute box counts, so boxes left by an earlier test have to be gone
        // before this one starts.
        ResetShownBoxes();
    }
    void TearDown() override {
        gRootDirectory = savedRoot;
        gCdRomDirectory = savedDisc;
        gInstallationType = savedType;
    }
    std::string savedRoot, savedDisc;
    uint16_t savedType = 0;
};

// One row of the table: the arguments of a MakePath call, the type in force during it, and what
// must come out. A null base lets the type and the subdirectory choose the root, and a null ext
// leaves the name with the extension it already has.
struct PathCase {
    const char* base;
    const char* subdir;
    const char* name;
    const char* ext;
    // A set bit moves one kind of file to the disc. Levels show it both ways: 0x0400 gives
    // d:\data, while 0xFBFF, every bit but that one, gives c:\games\tw.
    uint16_t installationType;
    // Built paths are lower case with backslashes throughout, the root included. A name that is
    // already a full path keeps its case and its slashes.
    const char* expected;
    // True when the call must show exactly one message box. It still returns 1 and a usable path
    // then.
    bool reportsInvalid;
};

} // namespace

// Each row is independent of the others: the type and the recorded boxes are set afresh before
// every call.
TEST_F(DataPaths, MakePathTable) {
    const char* root = "C:\\Games\\TW";
    // Several rows set the bits of other file kinds to prove that they don't count. For title.avi,
    // 0x1000 selects the disc, but 0x0140 combines the bits that move title.bmp (0x0040) and
    // title.pal (0x0100), so the film stays on the hard disk. In the same way highscr stays there
    // even with all bits set.
    const PathCase cases[] = {
        // A base wins whatever the installation type.
        {root, "data\\sounds", "12", "wav", 0xFFFF, "c:\\games\\tw\\data\\sounds\\12.wav", false},
        {nullptr, "levels", "Lev1", "dat", 0x0400, "d:\\data\\levels\\lev1.dat", false},
        {nullptr, "levels", "Lev1", "dat", 0xFBFF, "c:\\games\\tw\\levels\\lev1.dat", false},
        {nullptr, "levels\\info", "Balllvls.rss", nullptr, 0x0400,
         "d:\\data\\levels\\info\\balllvls.rss", false},
        {nullptr, "highscr", "lev1", "hsr", 0xFFFF, "c:\\games\\tw\\highscr\\lev1.hsr", false},
        {nullptr, "sounds", "1", "wav", 0xFFFF, "c:\\games\\tw\\sounds\\1.wav", false},
        {nullptr, "controls", "ctrl1", "dat", 0x0800, "d:\\data\\controls\\ctrl1.dat", false},
        {nullptr, "data\\select", "title", "avi", 0x1000, "d:\\data\\data\\select\\title.avi",
         false},
        {nullptr, "data\\select", "title", "avi", 0x0140, "c:\\games\\tw\\data\\select\\title.avi",
         false},
        {nullptr, "data\\select", "title", "bmp", 0x0040, "d:\\data\\data\\select\\title.bmp",
         false},
        {nullptr, "data\\select", "Title.BMP", nullptr, 0x0040, "d:\\data\\data\\select\\title.bmp",
         false},
        {nullptr, "data\\select", "title", "pal", 0x0100, "d:\\data\\data\\select\\title.pal",
         false},
        {nullptr, "data\\select", "title", "pal", 0x1040, "c:\\games\\tw\\data\\select\\title.pal",
         false},
        {nullptr, "data\\select\\movies", "intro", "avi", 0x1000,
         "d:\\data\\data\\select\\movies\\intro.avi", false},
        {nullptr, "data\\models\\binary16", "bike", "rwb", 0x0001,
         "d:\\data\\data\\models\\binary16\\bike.rwb", false},
        {nullptr, "data\\models\\binary8", "bike", "rwb", 0x0002,
         "d:\\data\\data\\models\\binary8\\bike.rwb", false},
        {nullptr, "data\\models\\binary8", "bike", "rwb", 0x0001,
         "c:\\games\\tw\\data\\models\\binary8\\bike.rwb", false},
        {nullptr, "data\\rasters", "sky", "bmp", 0x0001, "c:\\games\\tw\\data\\rasters\\sky.bmp",
         false},
        {nullptr, "data\\rasters", "sky", "bmp", 0x0003, "d:\\data\\data\\rasters\\sky.bmp", false},
        {nullptr, "data\\rasters\\binary8", "sky", "ras", 0x0001,
         "c:\\games\\tw\\data\\rasters\\binary8\\sky.ras", false},
        {nullptr, "data\\textures\\binary16", "t", "tex", 0x0001,
         "d:\\data\\data\\textures\\binary16\\t.tex", false},
        {nullptr, "data\\rasters\\binary16", "sky", "ras", 0x0001,
         "d:\\data\\data\\rasters\\binary16\\sky.ras", false},
        {nullptr, "data\\textures\\binary8", "t", "tex", 0x0002,
         "d:\\data\\data\\textures\\binary8\\t.tex", false},
        {nullptr, "data\\textures", "mask", "dat", 0x0003, "d:\\data\\data\\textures\\mask.dat",
         false},
        {nullptr, "data\\textures", "mask", "dat", 0x0001,
         "c:\\games\\tw\\data\\textures\\mask.dat", false},
        {nullptr, "Data/Fonts", "Big", "rsf", 0x2000, "d:\\data\\data\\fonts\\big.rsf", false},
        {nullptr, "data\\hud", "panel", "bmp", 0x0040, "d:\\data\\data\\hud\\panel.bmp", false},
        {nullptr, "data\\replay", "user0.rep", nullptr, 0x0080, "d:\\data\\data\\replay\\user0.rep",
         false},
        {nullptr, "data\\scripts\\binary", "scripts", "bag", 0x0020,
         "d:\\data\\data\\scripts\\binary\\scripts.bag", false},
        // No subdirectory: only the disc's marker file is on the disc.
        {nullptr, nullptr, "ItsTW", nullptr, 0, "d:\\data\\itstw", false},
        {nullptr, nullptr, "ItsTW", "id", 0, "d:\\data\\itstw.id", false}, // told by the name
        {nullptr, nullptr, "itstw", nullptr, 0xFFFF, "c:\\games\\tw\\itstw", false},
        {nullptr, "", "readme", "txt", 0xFFFF, "c:\\games\\tw\\readme.txt", false},
        // Extension replacement, with or without its dot.
        {root, "levels", "level.old", "dat", 0, "c:\\games\\tw\\levels\\level.dat", false},
        {root, "levels", "level.old", ".dat", 0, "c:\\games\\tw\\levels\\level.dat", false},
        {root, "levels", "a.b.c", "dat", 0, "c:\\games\\tw\\levels\\a.dat", false},
        {root, "levels", "level.old", "", 0, "c:\\games\\tw\\levels\\level.old", false},
        // Full paths come back unchanged.
        {root, "levels", "E:\\Saves\\My.TWG", "dat", 0, "E:\\Saves\\My.TWG", false},
        {nullptr, "levels", "\\\\Server\\Share\\X.dat", nullptr, 0, "\\\\Server\\Share\\X.dat",
         false},
        {nullptr, "levels", "/home/Me/Save.TWG", "dat", 0, "/home/Me/Save.TWG", false},
        // Unknown subdirectories are reported and go to the disc.
        {nullptr, "bogus", "x", "dat", 0, "d:\\data\\bogus\\x.dat", true},
        {nullptr, "data\\unknown", "x", "dat", 0, "d:\\data\\data\\unknown\\x.dat", true},
        {nullptr, "database", "x", "dat", 0, "d:\\data\\database\\x.dat", true},
        {nullptr, "data", "x", "dat", 0, "d:\\data\\data\\x.dat", true},
        {nullptr, "data\\models", "bike", "rwx", 0, "d:\\data\\data\\models\\bike.rwx", true},
    };
    for (const PathCase& c : cases) {
        // The count below is per row, so a box from a reported row must not carry over into the
        // next.
        ResetShownBoxes();
        gInstallationType = c.installationType;
        char out[kPathBufferSize];
        EXPECT_EQ(MakePath(out, c.base, c.subdir, c.name, c.ext), 1);
        EXPECT_STREQ(out, c.expected) << (c.subdir ? c.subdir : "-") << " " << c.name;
        // This stops the test instead of going on, because the lines below read box 0, which has
        // to exist.
        ASSERT_EQ(ShownBoxCount(), c.reportsInvalid ? 1 : 0) << c.expected;
        if (c.reportsInvalid) {
            EXPECT_EQ(GetShownBox(0).caption, "Internal error");
            // Rows that report an invalid subdirectory must name one: a null subdir can't be
            // appended to a string.
            EXPECT_EQ(GetShownBox(0).text,
                      std::string("MakePath: invalid subdirectory (\"") + c.subdir + "\")\n");
        }
    }
}

// A path fits only if its terminating zero fits too. Otherwise the call returns 0 and leaves an
// empty string, not a path cut short.
TEST_F(DataPaths, MakePathNeverOverruns) {
    std::string longName(1000, 'n');
    std::string longRoot(300, 'r');
    // The row owns its name, so the pointer passed to MakePath stays valid during the loop. The
    // base is only borrowed, which is why longRoot is declared before the table. An empty base
    // still contributes a backslash: "abc" becomes "\abc", four characters and a zero, so size 4
    // fails and size 5 succeeds.
    struct Case {
        const char* base;
        std::string name;
        size_t outSize;
        int result;
    } cases[] = {
        {nullptr, longName, kPathBufferSize, 0},
        {longRoot.c_str(), "x", kPathBufferSize, 0},
        {nullptr, "C:\\" + longName, kPathBufferSize, 0}, // full path too
        {"", std::string(254, 'a'), kPathBufferSize, 1},  // "\" + 254 + "\0" = 256 bytes
        {"", std::string(255, 'a'), kPathBufferSize, 0},
        {"", "abc", 4, 0},
        {"", "abc", 5, 1},
    };
    for (const Case& c : cases) {
        // Exactly outSize bytes on the heap, so that the sanitizer sees any overrun.
        std::vector<char> out(c.outSize, 'z');
        // The buffer is full of 'z' beforehand, so any terminator found afterwards was written by
        // this call.
        EXPECT_EQ(MakePath(out.data(), c.base, nullptr, c.name.c_str(), nullptr, c.outSize),
                  c.result);
        // Holds for failed calls as well: the buffer must contain a terminated string whatever the
        // result.
        EXPECT_LT(std::strlen(out.data()), c.outSize);
        if (!c.result) {
            EXPECT_EQ(out[0], '\0');
        }
    }
    // The calls below pass no size, so the buffer has to have the full default size.
    char out[kPathBufferSize];
    std::string longSubdir(600, 's');
    // Here the subdirectory and the extension are each too long on their own, which the table
    // above doesn't try.
    EXPECT_EQ(MakePath(out, "", longSubdir.c_str(), "x", std::string(500, 'e').c_str()), 0);
    // A path that can't be built counts as a file that doesn't exist.
    EXPECT_EQ(DataFileExists(out, "levels", longName.c_str(), "dat"), 0);
}

namespace {

// A real installation: a hard-disk tree and a disc tree below a temporary directory.
class Installation : public DataPaths {
protected:
    // The base class has to run first. It saves the real globals and assigns its own roots, so
    // running it last would save the temporary roots and overwrite them.
    void SetUp() override {
        DataPaths::SetUp();
        dir = testsupport::MakeTempDir("devfile");
        // The hard-disk directories have capitals while built paths are lower case. On a
        // case-sensitive file system a file below them is found only if each part of the path is
        // matched without regard to case.
        fs::create_directories(dir + "/Hard/Levels");
        fs::create_directories(dir + "/Hard/Data/Replay");
        fs::create_directories(dir + "/Disc/levels");
        gRootDirectory = dir + "/Hard";
        gCdRomDirectory = dir + "/Disc";
    }
    // Creates or replaces a file given relative to the temporary directory. Its parent directory
    // must exist already. The stream is a temporary, so the file is closed and complete when the
    // statement ends.
    void Put(const std::string& path, const std::string& text) {
        std::ofstream(dir + "/" + path, std::ios::binary) << text;
    }
    // A file that can't be opened gives an empty string, the same as an empty file. The name must
    // have its exact case on disk, as no search is made here.
    std::string Get(const std::string& path) {
        std::ifstream in(dir + "/" + path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Reads from the current position to the end and leaves the file open, so the caller closes
    // it.
    static std::string ReadAll(std::FILE* file) {
        std::string text;
        // An int, because a char could not tell EOF from a byte of 0xFF.
        int c;
        while ((c = std::fgetc(file)) != EOF) text.push_back(static_cast<char>(c));
        return text;
    }
    std::string dir;
};

} // namespace

TEST_F(Installation, ReadsFollowTheInstallationTypeWritesGoToTheHardDisk) {
    Put("Hard/Levels/Lev1.DAT", "hard");
    Put("Disc/levels/lev1.dat", "disc");
    // This bit makes the disc the place to read levels from, although the hard disk has a file of
    // that name too.
    gInstallationType = 0x0400;
    std::FILE* file = OpenDataFile("levels", "LEV1", "dat", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(file), "disc");
    std::fclose(file);

    // The type still points levels at the disc, so it is the mode that sends this call to the hard
    // disk. The capital W shows that the mode letter is recognised in either case.
    file = OpenDataFile("levels", "lev1", "dat", "Wb");
    ASSERT_NE(file, nullptr);
    std::fputs("written", file);
    std::fclose(file);
    EXPECT_EQ(Get("Hard/Levels/Lev1.DAT"), "written"); // the mixed-case file, replaced
    EXPECT_EQ(Get("Disc/levels/lev1.dat"), "disc");

    // With the bit cleared the same request reads the hard disk and gets the text written above.
    gInstallationType = 0;
    file = OpenDataFile("levels", "lev1", "dat", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(file), "written");
    std::fclose(file);
    EXPECT_EQ(OpenDataFile("levels", "missing", "dat", "rb"), nullptr);
    // A missing optional file is reported by the null result alone, without a message box.
    EXPECT_EQ(ShownBoxCount(), 0);
}

TEST_F(Installation, DataFileExistsForFilesAndDirectories) {
    Put("Disc/ItsTW", "");
    Put("Hard/Data/Replay/User0.rep", "r");
    char path[kPathBufferSize];
    EXPECT_EQ(DataFileExists(path, nullptr, "ItsTW", nullptr), 1);
    // The returned path is the one built, not the spelling found on disk: lower case, with the
    // root's forward slashes turned into backslashes.
    std::string expected = gCdRomDirectory + "\\ItsTW";
    for (char& c : expected) c = c == '/' ? '\\' : static_cast<char>(std::tolower(c));
    EXPECT_EQ(std::string(path), expected);
    EXPECT_EQ(DataFileExists(path, "data\\replay", "user0.rep", nullptr), 1);
    EXPECT_EQ(DataFileExists(path, "data\\replay", "user1.rep", nullptr), 0);
    EXPECT_EQ(DataFileExists(path, "levels", "", nullptr), 1); // the directory itself
    // The call that gave 1 at the start must now give 0, as the answer comes from the disk and not
    // from the path alone.
    fs::remove(dir + "/Disc/ItsTW");
    EXPECT_EQ(DataFileExists(path, nullptr, "ItsTW", nullptr), 0);
}

TEST_F(Installation, RequiredFileThatDoesNotOpenEndsTheProgram) {
    Put("Hard/Levels/there.dat", "x");
    std::FILE* file = OpenRequiredDataFile("levels", "there", "dat", "rb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // The call runs in a child process, so its exit doesn't end the test run. The pattern is
    // matched against what the child writes to standard error: first the path that failed, then,
    // after any text or line breaks, the fatal error with its file name.
    EXPECT_EXIT(OpenRequiredDataFile("levels", "gone", "dat", "rb"), testing::ExitedWithCode(255),
                "Installation error: can't open file \".*levels\\\\gone.dat\"(.|\n)*"
                "Fatal error in file Os/Win32/devFile");
}

// The built path has lost its forward slashes, so a root such as /tmp/x now starts with a single
// backslash, with no drive letter or server name. It must still be taken for a full path, or the
// root would be put in front of it a second time.
TEST_F(Installation, APathBuiltFromAPosixRootIsKeptWhenHandedBack) {
    fs::create_directories(dir + "/Hard/Data/Select");
    Put("Hard/Data/Select/Title.bmp", "picture");
    char built[kPathBufferSize];
    ASSERT_EQ(MakePath(built, nullptr, "data\\select", "title", "bmp"), 1);
    char again[kPathBufferSize];
    ASSERT_EQ(MakePath(again, nullptr, "data\\select", built, nullptr), 1);
    EXPECT_STREQ(again, built);
    // Opening must accept the built path as well and still find Title.bmp below directories with
    // capitals.
    std::FILE* file = OpenDataFile("data\\select", built, nullptr, "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(file), "picture");
    std::fclose(file);
}
