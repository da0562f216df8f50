/*
 * Checks how paths in the game's form find real files of another spelling, and how files opened
 * that way read, write and fail. FileTree gives each test a temporary directory; Put and Get reach
 * the disk directly with the true spelling, while GamePath builds the lower-case backslash form
 * passed to the functions under test. Comparing the two sides shows whether the right file was
 * touched.
 */
#include "port/win32/file.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace port::win32;
namespace fs = std::filesystem;

namespace {

class FileTree : public testing::Test {
protected:
    void SetUp() override { dir = testsupport::MakeTempDir("file"); }
    void Put(const std::string& path, const std::string& bytes) {
        // Creates missing parent directories first, because opening an output stream does not. The
        // temporary stream closes at the end of its statement, so the bytes are on disk when Put
        // returns.
        fs::create_directories(fs::path(dir + "/" + path).parent_path());
        std::ofstream(dir + "/" + path, std::ios::binary) << bytes;
    }
    // A missing file gives an empty string, just as an empty file does.
    std::string Get(const std::string& path) {
        std::ifstream in(dir + "/" + path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Reads from the current position to the end and leaves the file open for the caller to close.
    static std::string ReadAll(std::FILE* file) {
        std::string text;
        char chunk[7]; // small, so that reads cross the chunk boundaries
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
        return text;
    }
    // The game's form of a path below the tree: lower case, backslashes.
    std::string GamePath(const std::string& relative) {
        std::string path = dir + "\\" + relative;
        // The temporary directory's own part is lowered too, so resolving has to recover the case
        // of the whole path, not just of the part below the tree.
        for (char& c : path) c = c == '/' ? '\\' : static_cast<char>(std::tolower(c));
        return path;
    }
    std::string dir;
};

} // namespace

TEST(FilePaths, FullPathDetection) {
    // A leading slash or backslash makes a path full, and so does a double backslash even in the
    // middle. Empty and null paths are not full.
    struct Case {
        const char* path;
        bool full;
    } cases[] = {
        {"c:\\games\\tw", true},
        {"\\\\server\\share", true},
        {"/home/me/x.dat", true},
        {"levels\\lev1.dat", false},
        {"\\home\\me\\lev1.dat", true},
        {"a\\\\b", true},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsFullPath(c.path), c.full) << c.path;
    EXPECT_FALSE(IsFullPath(nullptr));
    EXPECT_EQ(ToHostSeparators("a\\b/c\\"), "a/b/c/");
}

TEST_F(FileTree, MixedCaseCopiedTreeResolves) {
    Put("Data/Select/Movies/INTRO.Avi", "movie");
    Put("Levels/Info/BallLvls.RSS", "list");
    // The result must carry the spelling found on disk for each directory as well as for the file
    // name.
    EXPECT_EQ(ResolvePath(GamePath("data\\select\\movies\\intro.avi").c_str()),
              dir + "/Data/Select/Movies/INTRO.Avi");
    std::FILE* file = OpenFile(GamePath("levels\\info\\balllvls.rss").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(file), "list");
    std::fclose(file);
    // Something missing keeps its spelling from there on.
    EXPECT_EQ(ResolvePath(GamePath("data\\nothing\\x.dat").c_str()), dir + "/Data/nothing/x.dat");
    EXPECT_EQ(OpenFile(GamePath("data\\nothing\\x.dat").c_str(), "rb"), nullptr);
}

TEST_F(FileTree, ExactSpellingWinsAndResultsNeverGoStale) {
    // The two directories differ only in case, so this test needs a file system that tells them
    // apart.
    Put("Level/a.dat", "upper");
    Put("level/a.dat", "lower");
    // The directory matches exactly and must win over Level, although the file name still needs a
    // match without case.
    EXPECT_EQ(ResolvePath((dir + "/level/A.DAT").c_str()), dir + "/level/a.dat");
    // LEVEL matches neither spelling exactly. Upper-case letters sort before lower-case ones, so
    // Level comes first.
    EXPECT_EQ(ResolvePath((dir + "/LEVEL/a.dat").c_str()), dir + "/Level/a.dat"); // first by name
    // Both directories were resolved above. A remembered spelling would now lead to a path that is
    // gone, so the lookup has to see the disk as it is.
    fs::rename(dir + "/Level", dir + "/Other");
    fs::rename(dir + "/level", dir + "/LeVeL");
    EXPECT_EQ(ResolvePath((dir + "/level/a.dat").c_str()), dir + "/LeVeL/a.dat");
}

TEST_F(FileTree, TextModeReadDropsCarriageReturns) {
    // The file is 23 bytes long with three carriage returns, so text mode shows 20 characters and
    // binary mode all 23.
    Put("fonts/Big.RSF", "sheet.bmp\r\n12 34\r\n\r\nend");
    std::FILE* text = OpenFile(GamePath("fonts\\big.rsf").c_str(), "rt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ReadAll(text), "sheet.bmp\n12 34\n\nend");
    // Seeking and telling must count the translated text, not the bytes on disk.
    EXPECT_EQ(std::fseek(text, 0, SEEK_END), 0);
    EXPECT_EQ(std::ftell(text), 20);
    std::rewind(text);
    char line[32];
    ASSERT_NE(std::fgets(line, sizeof line, text), nullptr);
    EXPECT_STREQ(line, "sheet.bmp\n");
    std::fclose(text);

    std::FILE* binary = OpenFile(GamePath("fonts\\big.rsf").c_str(), "rb");
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(ReadAll(binary).size(), 23u);
    std::fclose(binary);
}

TEST_F(FileTree, WritesReplaceTheFileOnlyWhenClosed) {
    Put("Controls/CTRL1.DAT", "old");
    std::FILE* file = OpenFile(GamePath("controls\\ctrl1.dat").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("new contents", file);
    // The flush pushes the text out of the stream's own buffer, so the old contents seen next are
    // not just an effect of buffering.
    std::fflush(file);
    EXPECT_EQ(Get("Controls/CTRL1.DAT"), "old"); // until the close
    // The pending file can still be rewound and patched: N replaces only the first letter of what
    // was written.
    EXPECT_EQ(std::fseek(file, 0, SEEK_SET), 0);
    std::fputs("N", file);
    EXPECT_EQ(std::fclose(file), 0);
    EXPECT_EQ(Get("Controls/CTRL1.DAT"), "New contents");
    // No temporary is left behind, and a new file takes the spelling it was given.
    file = OpenFile(GamePath("controls\\ctrl2.dat").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("two\n", file);
    std::fclose(file);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir + "/Controls"))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CTRL1.DAT", "ctrl2.dat"}));
}

TEST_F(FileTree, OpenModesAndFailures) {
    Put("Replay/User0.rep", "abc");
    // Appending turns abc into abcd; r+b then overwrites the first byte without truncating, which
    // leaves Xbcd.
    std::FILE* file = OpenFile(GamePath("replay\\user0.rep").c_str(), "ab");
    ASSERT_NE(file, nullptr);
    std::fputs("d", file);
    std::fclose(file);
    file = OpenFile(GamePath("replay\\user0.rep").c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fputs("X", file);
    std::fclose(file);
    EXPECT_EQ(Get("Replay/User0.rep"), "Xbcd");

    EXPECT_EQ(OpenFile(GamePath("missing\\x.rep").c_str(), "wb"), nullptr); // no directory
    // A mode that is unknown or null fails even though the file exists.
    EXPECT_EQ(OpenFile(GamePath("replay\\user0.rep").c_str(), "x"), nullptr);
    EXPECT_EQ(OpenFile(GamePath("replay\\user0.rep").c_str(), nullptr), nullptr);
    EXPECT_EQ(OpenFile("", "rb"), nullptr);
    // Opening a directory for reading can succeed in the C library on Linux, so a null result here
    // needs a check of its own.
    for (const char* mode : {"rt", "rb", "r+b", "ab"}) // a directory is no file
        EXPECT_EQ(OpenFile(GamePath("replay").c_str(), mode), nullptr) << mode;
}

TEST_F(FileTree, AttributesExistenceAndDeletion) {
    Put("Data/Replay/User1.REP", "x");
    EXPECT_EQ(GetFileAttributes(GamePath("data\\replay").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributes(GamePath("data\\replay\\user1.rep").c_str()),
              FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributes(GamePath("data\\replay\\user2.rep").c_str()),
              INVALID_FILE_ATTRIBUTES);
    // Leaves only the owner's read permission, so the same file now reports read-only in place of
    // normal.
    fs::permissions(dir + "/Data/Replay/User1.REP", fs::perms::owner_read);
    EXPECT_EQ(GetFileAttributes(GamePath("data\\replay\\user1.rep").c_str()),
              FILE_ATTRIBUTE_READONLY);
    // Existence depends on the kind: a directory is not an existing file, nor a file an existing
    // directory.
    EXPECT_TRUE(FileExists(GamePath("data\\replay\\user1.rep").c_str()));
    EXPECT_FALSE(FileExists(GamePath("data\\replay").c_str()));
    EXPECT_TRUE(DirectoryExists(GamePath("data\\replay").c_str()));
    EXPECT_FALSE(DirectoryExists(GamePath("data\\replay\\user1.rep").c_str()));

    // The file is still read-only here. POSIX removal depends on the directory's permissions, not
    // the file's, so it succeeds.
    EXPECT_TRUE(DeleteFile(GamePath("data\\replay\\user1.rep").c_str()));
    EXPECT_FALSE(fs::exists(dir + "/Data/Replay/User1.REP"));
    // The file is already gone, so a second deletion reports failure.
    EXPECT_FALSE(DeleteFile(GamePath("data\\replay\\user1.rep").c_str()));
    EXPECT_FALSE(DeleteFile(GamePath("data\\replay").c_str())); // directories stay
    EXPECT_TRUE(fs::exists(dir + "/Data/Replay"));
}
