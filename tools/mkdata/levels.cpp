// Writes the sample levels into "levels", and the circuit and multiplayer level lists into
// "levels/info".
#include "sampleLevels.h"
#include "writer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace mkdata {
namespace {

// Writes through a temporary file and a rename, so a file is either whole or absent.
bool WriteWholeFile(const std::filesystem::path& path, const void* data, size_t size,
                    std::string* error) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        *error = "cannot write " + temporary.string();
        return false;
    }
    bool ok = std::fwrite(data, 1, size, file) == size;
    ok = (std::fclose(file) == 0) && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(temporary, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(temporary, ec);
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

bool WriteText(const std::filesystem::path& path, const std::string& text, std::string* error) {
    return WriteWholeFile(path, text.data(), text.size(), error);
}

bool WriteLevels(const std::string& dataDir, std::string* error) {
    const std::filesystem::path levels = std::filesystem::path(dataDir) / "levels";
    const std::filesystem::path info = levels / "info";
    std::error_code ec;
    std::filesystem::create_directories(info, ec);
    if (ec) {
        *error = "cannot create " + info.string() + ": " + ec.message();
        return false;
    }
    for (const SampleLevel& level : SampleLevels()) {
        std::vector<uint8_t> bytes;
        std::string why;
        if (!level.file.Encode(&bytes, &why)) {
            *error = level.fileName + ": " + why;
            return false;
        }
        if (!WriteWholeFile(levels / level.fileName, bytes.data(), bytes.size(), error)) {
            return false;
        }
    }
    for (LevelMode mode : {LevelMode::kBall, LevelMode::kRace, LevelMode::kWar}) {
        if (!WriteText(info / CircuitListName(mode), CircuitListText(mode), error) ||
            !WriteText(info / NetworkListName(mode), NetworkListText(mode), error)) {
            return false;
        }
    }
    return true;
}

const MkdataWriter kLevelsWriter("levels", WriteLevels);

} // namespace
} // namespace mkdata
