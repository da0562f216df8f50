// The built launcher against a registry file and an installation of the test's own.
#include "support/childProcess.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using LaunchResult = testsupport::ProgramRun;

// Runs a copy of netpatch from bin with the command line, in the working directory cwd (the
// launcher reads its subkey file from there); its outputs go to cwd's parent.
LaunchResult RunLauncher(const std::string& bin, const std::string& cwd,
                         const std::string& registry, const std::vector<std::string>& args,
                         const std::string& path) {
    return testsupport::RunProgram(bin + "/netpatch", args,
                                   {"VESKER_HEADLESS=1", "VESKER_REGISTRY=" + registry,
                                    "PATH=" + path, "SDL_VIDEODRIVER=dummy"},
                                   cwd + "/..", cwd);
}

void WriteScript(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
}

// A text value as the registry file writes it.
std::string Quoted(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

bool Writable(const fs::path& path) {
    return (fs::symlink_status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

TEST(NetpatchProgram, ClearsProtectionBelowTheInstallationAndStartsThePatchWithItsArguments) {
    fs::path root = testsupport::MakeTempDir("netpatch-e2e");
    fs::path bin = root / "bin";
    fs::path game = root / "My \"Game\" Dir";
    fs::path cwd = root / "cwd";
    fs::path planted = root / "planted";
    for (const fs::path& d : {bin, game / "data" / "models", game / "levels", cwd, planted})
        fs::create_directories(d);
    fs::copy_file(fs::path(VESKER_BINARY_DIR) / "netpatch", bin / "netpatch");
    fs::path argsOut = root / "args.txt";
    // The arguments appear at once and whole: written aside, then renamed into place.
    WriteScript(bin / "twpatch", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                     argsOut.string() + ".part' && /bin/mv '" + argsOut.string() +
                                     ".part' '" + argsOut.string() + "'\n");
    // Programs that must never run: one on the search path, one in the working directory.
    fs::path plantedMark = root / "planted-ran";
    for (const fs::path& p : {planted / "twpatch", planted / "attrib", cwd / "TWPatch.exe"})
        WriteScript(p, "touch '" + plantedMark.string() + "'\n");

    fs::path inside = game / "data" / "models" / "cycle.rwx";
    fs::path outside = root / "outside.txt";
    std::ofstream(inside) << "model";
    std::ofstream(outside) << "not the game's";
    fs::permissions(inside, fs::perms::owner_read);
    fs::permissions(outside, fs::perms::owner_read);
    fs::create_symlink(outside, game / "levels" / "link.txt");

    std::string registry = (root / "registry.reg").string();
    std::ofstream(registry) << "[HKEY_LOCAL_MACHINE\\Software\\Halvane\\Tarnwick\\1.0]\n"
                            << "\"Root Directory\"=\"" << Quoted(game.string()) << "\"\n";
    std::string key = "Software\\Halvane\\Tarnwick\\1.0";
    LaunchResult run = RunLauncher(bin.string(), cwd.string(), registry,
                                   {"HKEY_LOCAL_MACHINE|" + key}, planted.string());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The patch program was not waited for: wait for its file, however slow the machine.
    for (int i = 0; i < 6000 && !fs::exists(argsOut); ++i) usleep(10000);
    std::ifstream in(argsOut);
    std::string a1, a2;
    std::getline(in, a1);
    std::getline(in, a2);
    EXPECT_EQ(a1, "/auto");
    EXPECT_EQ(a2, game.string());
    EXPECT_TRUE(Writable(inside));
    EXPECT_FALSE(Writable(outside));
    EXPECT_FALSE(fs::exists(plantedMark));

    // The key named by the subkey file with a trailing line end still finds the game.
    fs::remove(argsOut);
    std::ofstream(cwd / "rocket.dat") << key << "\n";
    run = RunLauncher(bin.string(), cwd.string(), registry, {}, planted.string());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    fs::permissions(outside, fs::perms::owner_all);
}

TEST(NetpatchProgram, NotInstalledAndMissingPatchProgramGiveTheirBoxesAndCodes) {
    fs::path root = testsupport::MakeTempDir("netpatch-e2e-fail");
    fs::path bin = root / "bin";
    fs::path cwd = root / "cwd";
    fs::path game = root / "game";
    for (const fs::path& d : {bin, cwd, game / "data", game / "levels"}) fs::create_directories(d);
    fs::copy_file(fs::path(VESKER_BINARY_DIR) / "netpatch", bin / "netpatch");
    std::string registry = (root / "registry.reg").string();

    LaunchResult run = RunLauncher(bin.string(), cwd.string(), registry, {}, "/usr/bin:/bin");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("You must have Tarnwick installed"), std::string::npos) << run.errors;

    std::ofstream(registry) << "[HKEY_LOCAL_MACHINE\\Software\\Halvane\\Tarnwick\\1.0]\n"
                            << "\"Root Directory\"=\"" << game.string() << "\"\n";
    run = RunLauncher(bin.string(), cwd.string(), registry,
                      {"HKEY_LOCAL_MACHINE|Software\\Halvane\\Tarnwick\\1.0"}, "/usr/bin:/bin");
    EXPECT_EQ(run.exitCode, 255); // -1
    EXPECT_NE(run.errors.find("Error Spawning TWPatch.exe with path " + game.string() +
                              "\nError Text:\"File or Path is not found\""),
              std::string::npos)
        << run.errors;
}

} // namespace
