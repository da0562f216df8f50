// The level file reader: any bytes of a level of this version are taken (objects made from
// the records read) or refused, and whatever was made is unloaded again. The model manager has a
// scene but no model files, so objects are made without their models.
#include "world/level.h"
#include "front/models/modelCache.h"
#include "fuzzSupport.h"
#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "platform/display/scene3D.h"
#include "platform/memoryStream.h"
#include "platform/network/netSession.h"
#include "port/byteOrder.h"
#include "port/win32/messageBox.h"
#include "world/arena.h"
#include "world/matchServices.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::HeadlessProcess();
    static const std::string root = "/tmp/vesker-fuzz-level-" + std::to_string(getpid());
    std::filesystem::create_directories(root + "/levels");
    gRootDirectory = root;
    gCdRomDirectory = root;
    gInstallationType = 0;
    gGameMode = 0;
    gLoadedMode = -1;
    gNetworkPlay = 0;
    gExtraScenery = 0;
    gOptionFlags = 40;
    gArenaGridWidth = 4;
    gArenaGridHeight = 4;
    gModelScene = new Scene3D;
    InitModelManager();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A file of another version ends the program with a fatal error box, as it must: only
    // files of this version are read further.
    if (size >= 4 && port::ReadLe32(data) != uint32_t(kLevelVersion)) return 0;
    // Room for one more byte keeps the buffer real even for an empty file.
    std::vector<uint8_t> bytes;
    bytes.reserve(size + 1);
    bytes.assign(data, data + size);
    MemoryStream stream(std::move(bytes));
    ParseLevelFile(&stream, "fuzz.dat");
    gLevelLoaded = 1;
    UnloadLevel(0);
    port::win32::ResetShownBoxes();
    return 0;
}
