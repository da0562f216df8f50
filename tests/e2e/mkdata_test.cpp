// The real mkdata writes the sample tree and installs it; a second run leaves it as it was.
#include "platform/core/settings.h"
#include "port/rwl/image.h"
#include "port/winmm/movie.h"
#include "sampleLevels.h"
#include "support/childProcess.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file that is missing or cannot be opened yields an empty vector and no error, so a comparison
// with non-empty expected bytes fails at the caller's EXPECT_EQ.
std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Runs mkdata with this test's registry; its exit code, -1 when it did not end by itself.
int RunMkdata(const std::vector<std::string>& arguments) {
    // getenv returns null when the variable is unset, and a std::string must not be built from
    // null, so the child then gets an empty value.
    const char* registry = std::getenv("VESKER_REGISTRY");
    return testsupport::RunProgram(
               VESKER_MKDATA_PATH, arguments,
               testsupport::ProgramEnvironment(
                   {"VESKER_REGISTRY=" + std::string(registry ? registry : "")}),
               testsupport::MakeTempDir("mkdata-run"))
        .exitCode;
}

// An absent value comes back as "(absent)", which equals no directory path, so a failed comparison
// shows that the value was missing and not merely different.
std::string ReadString(const char* key, const char* name) {
    char buffer[512] = {};
    uint32_t size = sizeof buffer;
    return ReadRegistryString(key, name, buffer, &size) ? buffer : "(absent)";
}

} // namespace

TEST(MkdataTest, InstallWritesEveryLevelListAndTheRegistryValues) {
    const std::filesystem::path dir =
        std::filesystem::path(testsupport::MakeTempDir("mkdata")) / "data";
    // Only the parent directory comes from MakeTempDir; "data" below it is left for mkdata to
    // create.
    ASSERT_EQ(RunMkdata({"--install", dir.string()}), 0);

    for (const mkdata::SampleLevel& level : mkdata::SampleLevels()) {
        std::vector<uint8_t> expected;
        std::string error;
        // The expected bytes are encoded in this process from the same sample levels, so this
        // compares what reached the disk with the encoder's result, not with a stored copy.
        ASSERT_TRUE(level.file.Encode(&expected, &error)) << error;
        EXPECT_EQ(ReadAll(dir / "levels" / level.fileName), expected) << level.fileName;
    }
    for (auto mode :
         {mkdata::LevelMode::kBall, mkdata::LevelMode::kRace, mkdata::LevelMode::kWar}) {
        auto text = ReadAll(dir / "levels" / "info" / mkdata::CircuitListName(mode));
        EXPECT_EQ(std::string(text.begin(), text.end()), mkdata::CircuitListText(mode));
        text = ReadAll(dir / "levels" / "info" / mkdata::NetworkListName(mode));
        EXPECT_EQ(std::string(text.begin(), text.end()), mkdata::NetworkListText(mode));
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "cdrom" / "ItsTW"));

    // The intro movie: five seconds of 640x480 pictures with sound.
    port::winmm::MovieInfo movie;
    ASSERT_TRUE(port::winmm::ProbeMovie(
        (dir / "data" / "select" / "movies" / "splshdwn.avi").string().c_str(), &movie));
    // 75 frames at 15 a second make the five seconds.
    EXPECT_EQ(movie.frames, 75);
    EXPECT_EQ(movie.width, 640);
    EXPECT_EQ(movie.height, 480);
    EXPECT_EQ(movie.frameRate, 15);
    EXPECT_TRUE(movie.hasAudio);

    // The software cursor: tip at the hot spot, pure red (its transparent colour) elsewhere.
    port::rwl::Image cursor;
    std::string cursorError;
    ASSERT_TRUE(port::rwl::ReadBmp((dir / "data" / "select" / "cursor.bmp").string(), &cursor,
                                   &cursorError))
        << cursorError;
    EXPECT_EQ(cursor.width, 16);
    EXPECT_NE(cursor.At(0, 0).red, 255);
    EXPECT_EQ(cursor.At(15, 0).red, 255);
    // Red 255 alone would also fit white; green 0 rules that out.
    EXPECT_EQ(cursor.At(15, 0).green, 0);

    // Made absolute and normalised by text alone, without a trailing slash, which is the spelling
    // the registry value must have.
    const std::string root = std::filesystem::absolute(dir).lexically_normal().string();
    EXPECT_EQ(ReadString(kGameSettingsKey, "Root directory"), root);
    EXPECT_EQ(ReadString(kGameSettingsKey, "CD-ROM directory"), root + "/cdrom");
    // Starts at 99 so that the 0 expected below can only come from the registry.
    uint32_t value = 99;
    ASSERT_TRUE(ReadRegistryDword(kGameSettingsKey, "Installation type", &value));
    EXPECT_EQ(value, 0u);
    uint32_t ratings[5] = {};
    // The order follows the parameters of ComputePerformanceRating, since ratings[i] is passed on
    // by position.
    const char* names[5] = {"Processor rating", "Memory rating", "Disk rating",
                            "Display device 0 rating", "Sound device 0 rating"};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(ReadRegistryDword(kSystemAnalysisKey, names[i], &ratings[i])) << names[i];
    }
    uint8_t rating =
        ComputePerformanceRating(ratings[0], ratings[1], ratings[2], ratings[3], ratings[4]);
    // The accepted range is 96 to 143.
    EXPECT_GE(rating, 96);
    EXPECT_LT(rating, 144);

    // Again: the same tree, no temporary files left behind.
    auto before = ReadAll(dir / "levels" / "rb0102.dat");
    // The added slash names the same directory in another spelling; the root directory checked
    // below must still be stored without it.
    ASSERT_EQ(RunMkdata({"--install", dir.string() + "/"}), 0);
    EXPECT_EQ(ReadAll(dir / "levels" / "rb0102.dat"), before);
    EXPECT_EQ(ReadString(kGameSettingsKey, "Root directory"), root);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

TEST(MkdataTest, RefusesUnknownOptionsAndAMissingDirectory) {
    EXPECT_EQ(RunMkdata({}), 2);
    // A directory is given here, so the unknown option is the only reason left for exit code 2.
    EXPECT_EQ(RunMkdata({"--frobnicate", "/tmp/x"}), 2);
    EXPECT_EQ(RunMkdata({"--install"}), 2);
}
