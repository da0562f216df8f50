/*
 * Turns elapsed time into fixed simulation ticks and runs the game objects through them.
 * RunGameFrame asks RunDueTicks for the ticks that are due, which go to the replay player or to
 * StepWorld, and then draws. Within a tick, objects are called phase by phase through gPhaseLists,
 * where list n holds the objects that have bit n in their mask. The lists must be created before
 * objects are added, as a missing list is passed over silently.
 */
#include "world/frameLoop.h"

#include "platform/core/clock.h"
#include "platform/core/ptrArray.h"
#include "platform/input/rInput.h"
#include "platform/network/netLockstep.h"
#include "platform/network/netSession.h"
#include "platform/shell/main.h"
#include "world/base.h"
#include "world/controller.h"
#include "world/frontServices.h"
#include "world/matchServices.h"
#include "world/replayRecorder.h"

PtrArray* gPhaseLists[kPhaseListCount] = {};
int32_t gTickCount = 0;
uint32_t gTickControlWord = 0;
uint32_t gFrameClockBase = 0;
int32_t gFrameCount = 0;

namespace {

constexpr int32_t kHudHeight = 85;

// One phase step: the list's count is read once, so objects added meanwhile wait for the
// next step that walks the list. An object that leaves the list during its call (clearing
// its own flag) closes the gap behind it: the walk then stays at that slot, so the next
// object is still visited and the emptied end of the array is never read.
template <class Visit> void WalkPhaseList(int list, Visit visit) {
    PtrArray* array = gPhaseLists[list];
    if (!array) return;
    // If A in the list A, B, C removes itself, B moves into slot 0 and the index stays there. If A
    // adds D instead, remaining still covers three calls and D waits.
    int32_t remaining = array->count;
    int32_t i = 0;
    while (remaining > 0 && i < array->count) {
        auto* object = static_cast<GameObject*>(array->items[i]);
        --remaining;
        if (object) visit(object);
        if (i < array->count && array->items[i] == object) ++i;
    }
}

void TakeInputTickWord() {
    if (!gNetworkPlay && gInputManager) gTickControlWord = gInputManager->ReadControlWord();
    // Compares the whole word, so the menu bit counts only when no other bit is set.
    if (gTickControlWord == kControlMenuBit) {
        PostScreenCommand(kScreenPauseMenu);
    } else if (gTickControlWord == kControlPauseBit && !gNetworkPlay) {
        PostScreenCommand(kResultTogglePause);
    }
    if (!gPlayStarted) {
        // Before play starts the network words are still applied, but no controller receives them.
        if (gNetworkPlay) gTickControlWord = NetApplyFrameWords(0);
        return;
    }
    if (gGameMode == 0) SpawnBalls();
    if (gNetworkPlay) gTickControlWord = NetApplyFrameWords(1);
    for (Controller* controller = gControllers.head; controller;) {
        // The next link is read first, in case the call takes this controller off the list.
        Controller* following = controller->next;
        controller->SetControlWord(gTickControlWord);
        controller = following;
    }
}

void RunOneTick() {
    // Input is taken on even ticks only, so one control word lasts for two ticks.
    if ((gTickCount & 1) == 0) TakeInputTickWord();
    if (gReplayRecorder) gReplayRecorder->BeginTick();
    WalkPhaseList(0, [](GameObject* o) { o->Update(); });
    // Forces are worked out twice, before the half step and again from the state it leaves, so the
    // full step uses the newer forces. Constraints and collisions then work on the moved objects,
    // and recording comes after both.
    WalkPhaseList(1, [](GameObject* o) { o->ApplyForces(1); });
    WalkPhaseList(2, [](GameObject* o) { o->IntegrateHalfStep(); });
    WalkPhaseList(1, [](GameObject* o) { o->ApplyForces(0); });
    WalkPhaseList(3, [](GameObject* o) { o->IntegrateFullStep(); });
    WalkPhaseList(4, [](GameObject* o) { o->ApplyConstraints(); });
    WalkPhaseList(5, [](GameObject* o) { o->PrepareCollision(); });
    WalkPhaseList(6, [](GameObject* o) { o->CollideWithWorld(); });
    WalkPhaseList(7, [](GameObject* o) { o->FinishCollision(); });
    WalkPhaseList(8, [](GameObject* o) { o->RecordFrame(); });
    if (gChaseCamera) gChaseCamera->Update(gTickControlWord);
    if (gSecondChaseCamera) gSecondChaseCamera->Update(gTickControlWord);
    // Killed objects are purged only after the tick's walks and cameras are done, so no phase is
    // left holding one. The tick count rises last, so the whole tick sees one value.
    PurgeKilledObjects();
    ++gTickCount;
}

} // namespace

int RunMainLoop() {
    if (StartFrontEnd() == 0) return 1;
    // The display's size, as copied into the view rectangle at start-up.
    int32_t displayWidth = gViewRect.right - gViewRect.left;
    int32_t displayHeight = gViewRect.bottom - gViewRect.top;
    // The bottom strip is kept for the HUD: a display 480 high leaves a view of 395.
    gViewRect.bottom -= kHudHeight;
    gViewWidth = displayWidth;
    gViewHeight = displayHeight - kHudHeight;
    RunScreenMachine();
    ShutdownFrontEnd();
    return 0;
}

int RunGameFrame() {
    int ticks = RunDueTicks();
    if (gScene) {
        RenderGameFrame(gMainWindow, nullptr);
        ++gFrameCount;
    }
    return ticks;
}

int RunDueTicks() {
    uint32_t now = ElapsedMilliseconds();
    int n;
    if (gFrameClockBase == 0) {
        n = kMaxTicksPerFrame;
        gFrameClockBase = now;
    } else {
        // Only whole ticks are taken off the clock: 40 ms gives 2 ticks and moves the base by 32,
        // and the other 8 ms count towards the next frame. Beyond the limit the backlog is
        // dropped, so a long stall does not cause a burst of catching up. The unsigned difference
        // stays right when the clock wraps.
        uint32_t due = (now - gFrameClockBase) / 16u;
        if (due <= static_cast<uint32_t>(kMaxTicksPerFrame)) {
            n = static_cast<int>(due);
            gFrameClockBase += due * 16u;
        } else {
            n = kMaxTicksPerFrame;
            gFrameClockBase = now;
        }
    }
    if (n == 0) return 0;
    if (gReplayRecorder && gReplayRecorder->playing) {
        gReplayRecorder->PlayTicks(n);
        return n;
    }
    return StepWorld(n);
}

int StepWorld(int count) {
    // In network play the exchanged count replaces the local one. It is doubled because a control
    // word covers two ticks: 3 becomes 6, and input stays on even ticks.
    if (gNetworkPlay) count = 2 * static_cast<int>(NetExchangeFrame() & 0xFFFFu);
    for (int tick = 0; tick < count; ++tick) RunOneTick();
    if (!gNetworkPlay && gInputManager) gInputManager->MergeQueued();
    UpdateAnnouncer();
    UpdateSoundListener(gChaseCamera ? gChaseCamera->target : nullptr);
    // Models are placed once per call, after the last tick, however many ticks ran.
    WalkPhaseList(9, [](GameObject* o) { o->PlaceModel(); });
    if (gChaseCamera) gChaseCamera->SetupView();
    if (gSecondChaseCamera) gSecondChaseCamera->SetupView();
    AnimateModelTextures();
    return count;
}

void CreatePhaseLists() {
    for (PtrArray*& list : gPhaseLists) {
        if (!list) list = new PtrArray(kPhaseListCapacity);
    }
    ResetSimulationClock();
}

void DestroyPhaseLists() {
    for (PtrArray*& list : gPhaseLists) {
        delete list;
        // Nulled so that later walks, additions and removals skip the list and CreatePhaseLists
        // can make it anew.
        list = nullptr;
    }
}

// Zero is even, so the next tick takes input. The frame clock's base is left alone.
void ResetSimulationClock() {
    gTickCount = 0;
    gTickControlWord = 0;
}

void AddToPhaseLists(GameObject* object, uint32_t mask) {
    for (int n = 0; n < kPhaseListCount; ++n) {
        // A mask of 0x300 puts the object in lists 8 and 9.
        if ((mask & (1u << n)) && gPhaseLists[n]) gPhaseLists[n]->Append(object);
    }
}

void RemoveFromPhaseLists(GameObject* object, uint32_t mask) {
    for (int n = 0; n < kPhaseListCount; ++n) {
        if ((mask & (1u << n)) && gPhaseLists[n]) gPhaseLists[n]->Remove(object);
    }
}
