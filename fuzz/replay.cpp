// The replay file reader: any bytes are refused with a message or load as a replay, which is
// then played to its end over the game's recorder (bounded), as the attract demo and the
// replay screen do.
#include "fuzzSupport.h"
#include "platform/core/devFile.h"
#include "platform/memoryStream.h"
#include "port/win32/messageBox.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/matchServices.h"
#include "world/replayFile.h"
#include "world/replayRecorder.h"

#include <cstdlib>
#include <vector>

namespace {

ReplayRecorder* gLive = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::HeadlessProcess();
    // The level the seed replays were recorded on: ball circuit 2 level 3.
    gGameMode = 0;
    gCircuit = 2;
    gLevelNumber = 3;
    gLive = new ReplayRecorder;
    gReplayRecorder = gLive;
    while (gReplayList.count) gReplayList.Remove(gReplayList.items[0]);
    AddToReplayList(gLive);
    gLive->recording = 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Room for one more byte keeps the buffer real even for an empty file.
    std::vector<uint8_t> bytes;
    bytes.reserve(size + 1);
    bytes.assign(data, data + size);
    MemoryStream stream(std::move(bytes));
    ReplayRecorder* replay = LoadReplay(&stream, "fuzz.rep");
    if (replay) {
        gLive->QueuePlayback(replay);
        for (int frame = 0; frame < 400 && gReplayRecorder && gReplayRecorder->playing; ++frame)
            gReplayRecorder->PlayTicks(15);
        delete replay;
        if (gReplayRecorder != gLive || gLive->playing || gReplayList.count != 1) std::abort();
    }
    port::win32::ResetShownBoxes();
    return 0;
}
