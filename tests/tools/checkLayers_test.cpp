/*
 * Runs tools/check-layers.sh over small made-up source trees and over the repository itself, and
 * tests its exit status and messages. MakeTree writes a tree that obeys the rules plus the extra
 * files of a case; CheckTree runs the script on that root and reads back what it printed. The
 * failing cases then look for the message with its path, line and rule. The script is run with
 * bash, which has to be installed.
 */
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// status is the raw value of std::system, not the exit code: an exit with 1 arrives as 256 on
// Linux. The tests therefore compare it with 0 alone.
struct CheckRun {
    int status;
    std::string output;
};

// Runs the layer check over a tree and collects what it printed.
CheckRun CheckTree(const std::string& root) {
    static int runs = 0;
    const std::string out =
        testsupport::MakeTempDir("check-output") + "/run" + std::to_string(runs++) + ".txt";
    // Single quotes keep a root with spaces in one piece, but the root may not hold a single quote
    // itself. 2>&1 comes after the file redirection so that errors land in the file too.
    const std::string command =
        "bash '" VESKER_SOURCE_DIR "/tools/check-layers.sh' '" + root + "' > '" + out + "' 2>&1";
    CheckRun run{std::system(command.c_str()), {}};
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

// A small tree that keeps every rule; each case adds one file to it.
std::string MakeTree(const std::string& stem,
                     const std::vector<std::pair<std::string, std::string>>& extra) {
    const std::string root = testsupport::MakeTempDir(stem);
    // src/match/rider.cpp makes match depend on world through world/base.h, which the cycle test
    // builds on.
    std::vector<std::pair<std::string, std::string>> files = {
        {"src/port/win32/window.cpp", "#include \"port/win32/window.h\"\n#include <SDL.h>\n"},
        {"src/port/win32/keys.cpp", "#include \"port/win32/windowInternal.h\"\n"},
        {"src/port/ddraw/ddraw.cpp", "#include \"port/ddraw/ddrawInternal.h\"\n"
                                     "#include \"port/win32/gdi.h\"\n"},
        {"src/platform/core/clock.cpp", "#include \"platform/core/clock.h\"\n#include <cstdint>\n"},
        {"src/world/frameLoop.cpp", "#include \"platform/core/clock.h\"\n"
                                    "#include \"world/frontServices.h\"\n#include <vector>\n"},
        {"src/match/rider.cpp", "#include \"world/base.h\"\n#include \"match/frontServices.h\"\n"},
        {"src/front/view/gameView.cpp", "#include \"match/rider.h\"\n"},
        {"tests/world/frame_test.cpp", "#include \"front/view/gameView.h\"\n"
                                       "#include <gtest/gtest.h>\n"},
    };
    files.insert(files.end(), extra.begin(), extra.end());
    for (const auto& [path, text] : files) {
        fs::create_directories(fs::path(root) / fs::path(path).parent_path());
        std::ofstream(fs::path(root) / path) << "// a unit\n" << text;
    }
    return root;
}

// The output must be empty as well: a check that passes prints nothing, not even a warning.
TEST(CheckLayersTest, ATreeThatKeepsTheRulesPasses) {
    CheckRun run = CheckTree(MakeTree("layers-ok", {}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
}

// A broken rule that the script finds in the real sources fails this test, with the script's
// messages shown.
TEST(CheckLayersTest, TheRepositoryKeepsTheRules) {
    CheckRun run = CheckTree(VESKER_SOURCE_DIR);
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(CheckLayersTest, EachBrokenRuleFailsNamingFileAndLine) {
    struct Case {
        const char* path;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"src/world/level.cpp", "#include \"world/level.h\"\n#include \"front/sounder.h\"\n",
         "src/world/level.cpp:3: the world layer includes \"front/sounder.h\""},
        {"src/platform/core/files.cpp", "#include <unistd.h>\n",
         "src/platform/core/files.cpp:2: system or library header <unistd.h>"},
        {"src/match/net.cpp", "#include <enet/enet.h>\n",
         "src/match/net.cpp:2: system or library header <enet/enet.h>"},
        {"src/port/rwl/draw.cpp", "#include \"platform/core/clock.h\"\n",
         "src/port/rwl/draw.cpp:2: the port layer includes the game header"},
        {"src/netpatch/main.cpp", "#include \"world/level.h\"\n",
         "src/netpatch/main.cpp:2: the launcher includes \"world/level.h\""},
        {"src/world/marker.cpp", "#include \"rider.h\"\n",
         "src/world/marker.cpp:2: include \"rider.h\" is not a path from src/"},
        {"tests/world/level_test.cpp", "#include <SDL.h>\n",
         "tests/world/level_test.cpp:2: system or library header <SDL.h>"},
        {"src/port/ddraw/present.cpp", "#include \"port/win32/gdiInternal.h\"\n",
         "src/port/ddraw/present.cpp:2: the internal header \"port/win32/gdiInternal.h\" is "
         "included outside src/port/win32"},
        {"src/port/win32/gdi.cpp",
         "#include \"port/win32/gdi.h\"\n#include \"port/ddraw/ddrawInternal.h\"\n",
         "src/port/win32/gdi.cpp:3: the internal header \"port/ddraw/ddrawInternal.h\""},
        {"tests/port/ddraw_test.cpp", "#include \"port/ddraw/ddrawInternal.h\"\n",
         "tests/port/ddraw_test.cpp:2: the internal header \"port/ddraw/ddrawInternal.h\""},
        {"src/match/team.cpp", "int32_t gTeams [[gnu::weak]] = 0;\n",
         "src/match/team.cpp:2: weak definition"},
        {"src/front/pending.cpp", "__attribute__((weak)) void Draw() {}\n",
         "src/front/pending.cpp:2: weak definition"},
        {"src/platform/display/device.h",
         "#include \"port/win32/types.h\"\nusing port::win32::HWND;\n",
         "src/platform/display/device.h:3: using at file scope in a header"},
        {"src/world/vecOps.h",
         "namespace ops {\nusing std::min;\n} // namespace ops\nusing namespace ops;\n",
         "src/world/vecOps.h:5: using at file scope in a header"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CheckRun run =
            CheckTree(MakeTree("layers-bad" + std::to_string(index++), {{c.path, c.text}}));
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    }
}

// The added file makes world depend on match, while rider.cpp of the base tree makes match depend
// on world. One include thus breaks two rules, and both messages must appear.
TEST(CheckLayersTest, ACycleBetweenSubsystemsIsNamed) {
    CheckRun run = CheckTree(MakeTree(
        "layers-cycle",
        {{"src/world/base.cpp", "#include \"world/base.h\"\n#include \"match/rider.h\"\n"}}));
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("src/world/base.cpp:3: the world layer includes \"match/rider.h\""),
              std::string::npos)
        << run.output;
    EXPECT_NE(
        run.output.find("include cycle between the subsystem folders src/match and src/world"),
        std::string::npos)
        << run.output;
}

} // namespace
