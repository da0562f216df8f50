/*
 * Plays a level without a display and saves what the replay recorder holds. Open points the global
 * directories at one root and builds the scene, phase lists, animation library and recorder. Start
 * then loads a level around one AI-driven local rider, the Run methods advance the world, and
 * SaveWindow writes the recording out. Nearly all state lives in game globals, so two matches
 * cannot run side by side.
 */
#include "replayMatch.h"

#include "front/models/modelCache.h"
#include "match/ai/aiController.h"
#include "match/playState.h"
#include "match/rider.h"
#include "match/team.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/devFile.h"
#include "platform/core/stream.h"
#include "platform/display/scene3D.h"
#include "platform/network/netSession.h"
#include "port/rwl/rwl.h"
#include "world/animationLibrary.h"
#include "world/controller.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/replayRecorder.h"

#include <cstdio>
#include <cstdlib>

namespace mkdata {

bool HeadlessMatch::Open(const std::string& root, std::string* error) {
    if (open_) return true;
    // Boxes are answered and logged, never shown.
    setenv("VESKER_HEADLESS", "1", 0);
    // Kept so that Close can put the caller's directories and installation type back.
    savedRoot_ = gRootDirectory;
    savedCdRom_ = gCdRomDirectory;
    savedType_ = gInstallationType;
    gRootDirectory = root;
    gCdRomDirectory = root;
    gInstallationType = 0;
    gNetworkPlay = 0;
    port::rwl::RwlAddSearchPath((root + "/data/models").c_str(), port::rwl::kRwlSearchReplace);
    port::rwl::RwlAddSearchPath((root + "/data/textures").c_str(), port::rwl::kRwlSearchAppend);
    auto* scene = new Scene3D;
    scene_ = scene;
    InitModelManager();
    gModelScene = scene;
    CreatePhaseLists();
    InitAnimationLibrary();
    auto* recorder = new ReplayRecorder;
    recorder_ = recorder;
    gReplayRecorder = recorder;
    if (gReplayList.count == 0) AddToReplayList(recorder);
    open_ = true;
    (void)error;
    return true;
}

// Stop comes first, while the systems the level was loaded with still exist; the rest is torn down
// in the reverse of the order in Open.
void HeadlessMatch::Close() {
    if (!open_) return;
    Stop();
    delete static_cast<ReplayRecorder*>(recorder_);
    recorder_ = nullptr;
    ShutdownAnimationLibrary();
    DestroyPhaseLists();
    ShutdownModelManager();
    delete static_cast<Scene3D*>(scene_);
    scene_ = nullptr;
    gModelScene = nullptr;
    gRootDirectory = savedRoot_;
    gCdRomDirectory = savedCdRom_;
    gInstallationType = savedType_;
    open_ = false;
}

bool HeadlessMatch::Start(int mode, int circuit, int level, std::string* error) {
    if (!open_) {
        *error = "the game systems are not open";
        return false;
    }
    Stop();
    // Static because gPlayerOneRecord still points to it after Start returns.
    static PlayerRecord record;
    record.playerKind = kPlayerKindLocal;
    record.riderType = 2;
    record.cycleType = 2;
    Rider* rider = Rider::CreateForPlayer(&record);
    Controller* controller = CreateAiController(0);
    if (!rider || !controller) {
        // Either one may be null here, and deleting null does nothing, so whichever was created is
        // freed.
        delete controller;
        delete rider;
        *error = "no rider for the player";
        return false;
    }
    controller->Attach(rider);
    rider_ = rider;
    controller_ = controller;
    gPlayerOneRecord = &record;
    gLocalRider = rider;
    gGameMode = mode;
    gCircuit = circuit;
    gLevelNumber = level;
    // The fixed seed is set before the level loads, so each match begins from the same random
    // state.
    gRandomSeed = 20261219u;
    ResetReplayRecording();
    LoadLevel(0, mode, circuit, level, 0, 0);
    if (!gLevelLoaded) {
        *error = "the level does not load";
        return false;
    }
    ResetSimulationClock();
    gPlayStarted = 1;
    return true;
}

// Steps go in pairs, so an odd request rounds up: 5 runs 6 ticks. The result is the global tick
// count, not the number run by this call.
int32_t HeadlessMatch::RunTicks(int32_t ticks) {
    for (int32_t done = 0; done < ticks; done += 2) StepWorld(2);
    return gTickCount;
}

// Takes at most two single steps, and none if recordParity is already set or there is no recorder.
void HeadlessMatch::RunToRecordTick() {
    for (int i = 0; i < 2 && gReplayRecorder && !gReplayRecorder->recordParity; ++i) StepWorld(1);
}

// A snapshot sum: 2 goals plus a rider with 3 gates, 1 lap and no rocket gives 7. It can drop
// again once that rider has a rocket.
int32_t HeadlessMatch::EventCount() const {
    int32_t count = 0;
    for (int32_t id = 0; id < kTeamCount; ++id)
        if (Team* team = FindTeam(id)) count += team->goals;
    for (ListNode* node = gRiders.head; node; node = node->next) {
        auto* rider = static_cast<Rider*>(node);
        count += rider->gatesPassed + rider->lapsDone;
        if (!rider->rocket) ++count;
    }
    return count;
}

bool HeadlessMatch::SaveWindow(const std::string& path, std::string* error) {
    if (!gReplayRecorder) {
        *error = "no recorder";
        return false;
    }
    ReplayRecorder* copy = gReplayRecorder->MakeCopy();
    if (!copy) {
        *error = "the window cannot be copied";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr;
    if (file) {
        FileStream stream(file);
        ok = copy->Save(&stream) == 1;
        // fclose stands first so the file is closed even after a failed Save, and an error while
        // flushing also counts as failure.
        ok = std::fclose(file) == 0 && ok;
    }
    delete copy;
    if (!ok) *error = "cannot write " + path;
    return ok;
}

// Works with nothing running, as Start and Close rely on. The level is unloaded while the rider
// and controller still exist, and the controller is deleted before the rider it is attached to.
void HeadlessMatch::Stop() {
    gPlayStarted = 0;
    if (gLevelLoaded) UnloadLevel(0);
    gLocalRider = nullptr;
    gPlayerOneRecord = nullptr;
    delete static_cast<Controller*>(controller_);
    controller_ = nullptr;
    delete static_cast<Rider*>(rider_);
    rider_ = nullptr;
}

} // namespace mkdata
