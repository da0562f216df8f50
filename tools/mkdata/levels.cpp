// Writes the sample levels into "levels", and the circuit and multiplayer level lists into
// "levels/info".
#include "sampleLevels.h"
#include "writer.h"

#include "port/win32/atomicFile.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace mkdata {
namespace {

// Writes through the atomic writer, so a file is either whole or absent.
bool WriteWholeFile(const std::filesystem::path& path, const void* data, size_t size,
                    std::string* error) {
    return port::win32::WriteFileAtomically(path.string(), data, size, error);
}

bool WriteText(const std::filesystem::path& path, const std::string& text, std::string* error) {
    return WriteWholeFile(path, text.data(), text.size(), error);
}

// The directories are made before anything is written. The first failure ends the run with its
// reason in error, and files written up to then stay.
bool WriteLevels(const std::string& dataDir, std::string* error) {
    const std::filesystem::path levels = std::filesystem::path(dataDir) / "levels";
    const std::filesystem::path info = levels / "info";
    std::error_code ec;
    // Making "info" also makes "levels" above it; a directory that already exists is no error.
    std::filesystem::create_directories(info, ec);
    if (ec) {
        *error = "cannot create " + info.string() + ": " + ec.message();
        return false;
    }
    for (const SampleLevel& level : SampleLevels()) {
        std::vector<uint8_t> bytes;
        std::string why;
        // The level is encoded in memory first, so one that cannot be encoded leaves its file on
        // disk as it was.
        if (!level.file.Encode(&bytes, &why)) {
            *error = level.fileName + ": " + why;
            return false;
        }
        if (!WriteWholeFile(levels / level.fileName, bytes.data(), bytes.size(), error)) {
            return false;
        }
    }
    for (LevelMode mode : {LevelMode::kBall, LevelMode::kRace, LevelMode::kWar}) {
        // The || stops at the first failed write, so error keeps the reason of that one.
        if (!WriteText(info / CircuitListName(mode), CircuitListText(mode), error) ||
            !WriteText(info / NetworkListName(mode), NetworkListText(mode), error)) {
            return false;
        }
    }
    return true;
}

// Constructing this object puts WriteLevels on the list that main later sorts and runs.
const MkdataWriter kLevelsWriter("levels", WriteLevels);

} // namespace
} // namespace mkdata
