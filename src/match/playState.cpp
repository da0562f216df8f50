/*
 * Runs a match from the players' creation to their removal, and the attract demo on the same base.
 * Enter makes the players, Run loads the level and calls RunMatch, whose loop alternates posted
 * commands, a game frame and the referee, and Leave tears everything down. Run calls Leave itself,
 * and for a replay or a further network match it calls Enter again. The globals here hold the
 * local players and the run's state, so the order of loading, binding the HUD and deleting
 * matters. Helpers pause sound and forces, and print a checksum of the final state for headless
 * runs.
 */
#include "match/playState.h"

#include "match/combatScore.h"
#include "match/gameSystems.h"
#include "match/matchHud.h"
#include "match/raceFinish.h"
#include "match/referee.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "match/team.h"
#include "platform/core/clock.h"
#include "platform/core/settings.h"
#include "platform/core/twnew.h"
#include "platform/display/acceleratedDisplay.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/font.h"
#include "platform/input/forceFeedback.h"
#include "platform/input/rInput.h"
#include "platform/network/netSession.h"
#include "platform/shell/main.h"
#include "platform/sound/devMusic.h"
#include "platform/sound/rAudio.h"
#include "platform/sound/song.h"
#include "port/byteOrder.h"
#include "port/win32/window.h"
#include "port/winmm/time.h"
#include "world/animationLibrary.h"
#include "world/controller.h"
#include "world/demoScript.h"
#include "world/frameLoop.h"
#include "world/gameCommands.h"
#include "world/level.h"
#include "world/playerController.h"
#include "world/replayRecorder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int32_t gGameMode = 0;
int32_t gInMatch = 0;
int32_t gMatchRestart = 0;
int32_t gLoadedMode = -1;
char gCurrentPicture[kCurrentPictureSize] = {};
uint32_t gNextMenuPoll = 0;
uint32_t gNextDemoPoll = 0;
PlayerRecord* gPlayerOneRecord = nullptr;
Rider* gLocalRider = nullptr;
Controller* gPlayerOneController = nullptr;
PlayerRecord* gPlayerTwoRecord = nullptr;
Rider* gPlayerTwoRider = nullptr;
Controller* gPlayerTwoController = nullptr;

namespace {

constexpr char kLoadingPicture[] = "waiver";
constexpr int32_t kCycleTypeLimit = 10;
constexpr uint32_t kMenuPollTicks = 2;
constexpr float kNearViewDistanceSquared = 6400.0f;
constexpr int32_t kDemoStartSound = 13;

// Saved pause states: music was playing, forces were on.
int32_t gPauseMusicWasPlaying = 0;
int32_t gPauseForcesWereOn = 0;
int32_t gSuspendMusicWasPlaying = 0;
int32_t gSuspendForcesWereOn = 0;

bool IsAcceleratedDisplay() {
    return gDisplay && gDisplay->kind == kDisplayAccelerated;
}

// Only the exact value "1" counts; an unset variable or other text means a normal run.
bool IsHeadless() {
    const char* headless = std::getenv("VESKER_HEADLESS");
    return headless && std::strcmp(headless, "1") == 0;
}

Voice* FirstActiveVoice() {
    return gActiveVoices.head ? AsVoice(gActiveVoices.head) : nullptr;
}

bool ReplayPlaying() {
    return gReplayRecorder && gReplayRecorder->playing;
}

void FillRaster(Pixmap* raster) {
    if (raster) raster->FillRect(0, 0, 0, raster->width, raster->height);
}

void ClearDrawRaster() {
    if (gDisplay) FillRaster(gDisplay->GetDrawRaster());
}

void ClearFrontRaster() {
    if (gDisplay) FillRaster(gDisplay->GetFrontRaster());
}

void RealizePalette() {
    if (gDisplay) gDisplay->RealizePalette();
}

// Names longer than 31 characters are cut to fit the buffer.
void SetCurrentPicture(const char* name) {
    std::snprintf(gCurrentPicture, sizeof gCurrentPicture, "%s", name);
}

void PreloadMatchFonts() {
    static const char* const kFonts[] = {"ylws01s", "ylws01m", "blku03l"};
    for (const char* name : kFonts) {
        FontRef font;
        font.Load(name, 0, 0);
        if (font.font) font.font->SetColor(0, 0, 0);
        font.Release();
    }
}

void PollInputWhileStopped(uint32_t* nextPoll, bool menuToo) {
    const uint32_t now = uint32_t(ElapsedTicks());
    // The signed difference keeps the test right when the tick counter wraps: now = 5 against
    // 0xFFFFFFFE gives 7, which is due. Equality is not yet due, so after a poll at tick 100 the
    // next one comes at 103 at the earliest.
    if (static_cast<int32_t>(now - *nextPoll) <= 0 || !gInputManager) return;
    *nextPoll = now + kMenuPollTicks;
    // The whole word is compared, so a menu or pause control held together with another one posts
    // nothing.
    const uint32_t word = gInputManager->ReadControlWord();
    if (menuToo && word == kControlMenuBit)
        PostScreenCommand(kCommandInGameMenu);
    else if (word == kControlPauseBit && !IsNetworkGame())
        PostScreenCommand(kResultTogglePause);
}

void DeleteChaseCameras() {
    delete gChaseCamera;
    gChaseCamera = nullptr;
    delete gSecondChaseCamera;
    gSecondChaseCamera = nullptr;
}

// The standard reflected CRC-32. Inverting on entry and exit lets calls be chained: start with 0,
// pass each result into the next call, and the value equals that of one run over the joined data.
uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        // Subtracting the low bit from 0 gives a mask of all ones or all zeros, which applies the
        // polynomial without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

uint32_t CrcOfBody(uint32_t crc, const RigidBody* body) {
    const float values[7] = {body->position.x,    body->position.y,    body->position.z,
                             body->orientation.w, body->orientation.x, body->orientation.y,
                             body->orientation.z};
    for (float value : values) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        uint8_t word[4];
        // A fixed byte order makes the checksum independent of the machine's own. The raw bits are
        // used, so even the smallest difference in a float shows.
        port::WriteLe32(word, bits);
        crc = Crc32(crc, word, sizeof word);
    }
    return crc;
}

const char* ModeName(int32_t mode) {
    if (mode == kModeBall) return "ball";
    if (mode == kModeRace) return "race";
    if (mode == kModeWar) return "war";
    return "?";
}

} // namespace

// --- pauses

void PauseMatchAudio(int pause, int keepMusic) {
    // Pauses do not nest: each one overwrites the saved states. Pass the same keepMusic to the
    // matching resume, because a pause that keeps the music leaves the music flag at its earlier
    // value.
    if (pause) {
        if (!keepMusic) {
            gPauseMusicWasPlaying = CdGetStatus() == kCdPlaying;
            if (gPauseMusicWasPlaying) CdPause();
        }
        PauseVoices(FirstActiveVoice());
        if (gForceFeedback) gPauseForcesWereOn = gForceFeedback->DisableForces();
        return;
    }
    if (!keepMusic && gPauseMusicWasPlaying) CdResume();
    ResumeVoices(FirstActiveVoice());
    if (gForceFeedback && gPauseForcesWereOn) gForceFeedback->EnableForces();
}

// Keeps its own pair of saved states, so losing the window during a pause does not overwrite what
// PauseMatchAudio has to restore. Voices are left alone.
void SuspendMusicAndForces(int resume) {
    if (!resume) {
        gSuspendMusicWasPlaying = CdGetStatus() == kCdPlaying;
        if (gSuspendMusicWasPlaying) CdPause();
        if (gForceFeedback) gSuspendForcesWereOn = gForceFeedback->DisableForces();
        return;
    }
    if (gSuspendMusicWasPlaying) CdResume();
    if (gForceFeedback && gSuspendForcesWereOn) gForceFeedback->EnableForces();
}

int IsNearViewedObject(GameObject* object) {
    if (ReplayPlaying()) return 1;
    if (!object || !gChaseCamera || !gChaseCamera->target) return 0;
    const Vec3& a = object->position;
    const Vec3& b = gChaseCamera->target->position;
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    // The comparison is strict and ignores height: offsets of 48 and 64 give 2304 + 4096 = 6400,
    // exactly 80 units, and count as too far.
    return dx * dx + dy * dy < kNearViewDistanceSquared ? 1 : 0;
}

int IsNetworkGame() {
    return gNetworkPlay != 0;
}

// --- headless runs

void CountPlayFrame() {
    if (!port::winmm::CountLoopFrame()) return;
    // The summary has to come before ExitProgram, while the riders and teams it reads still exist.
    if (gInMatch) PrintMatchSummary("FRAME_LIMIT");
    ExitProgram(0);
}

// One running value passes through the riders and then the rockets, so the order of the lists
// affects the result. Two empty lists give 0.
uint32_t MatchStateCrc() {
    uint32_t crc = 0;
    for (ListNode* node = gRiders.head; node; node = node->next)
        crc = CrcOfBody(crc, static_cast<Rider*>(node));
    for (ListNode* node = gRockets.head; node; node = node->next)
        crc = CrcOfBody(crc, static_cast<Rocket*>(node));
    return crc;
}

void PrintMatchSummary(const char* result) {
    // Without the headless setting nothing is printed, so callers need not check. A null or empty
    // result prints as UNDECIDED, and a missing team as 0 goals.
    if (!IsHeadless()) return;
    std::printf("match mode=%s result=%s ticks=%d home=%d away=%d riders=", ModeName(gGameMode),
                result && *result ? result : "UNDECIDED", gTickCount,
                gHomeTeam ? gHomeTeam->goals : 0, gAwayTeam ? gAwayTeam->goals : 0);
    bool first = true;
    for (ListNode* node = gRiders.head; node; node = node->next) {
        auto* rider = static_cast<Rider*>(node);
        // A rider without a name of its own: a computer rider's display name, else "player".
        const char* name = rider->name;
        if (!name[0]) {
            const bool computer = rider->playerKind == kPlayerKindComputer &&
                                  rider->riderType >= 0 && rider->riderType < 9;
            name = computer ? kComputerRiderNames[rider->riderType] : "player";
        }
        // Each rider prints as name:score:laps:state, with commas between riders. The precision
        // keeps the read within the name field.
        std::printf("%s%.*s:%d:%d:%d", first ? "" : ",", kRiderNameSize, name, rider->score,
                    rider->lapsDone, rider->state);
        first = false;
    }
    std::printf(" crc=%08x\n", MatchStateCrc());
    // CountPlayFrame ends the program right after this call, so the line is pushed out now.
    std::fflush(stdout);
}

// --- the play state

PlayState::PlayState(int32_t chooseLevelFile_) : chooseLevelFile(chooseLevelFile_) {}

PlayState::~PlayState() = default;

// Makes the scene if there is none and the players, but loads no level; Run does that. It is also
// called from Run for a replay and for the next network match.
int PlayState::Enter() {
    // The run-time generator only: the simulation draws from DeterministicRandom.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // Seconds go above the low 16 bits and milliseconds below, so the two do not overlap: 1234567
    // ms gives 1234 * 65536 + 567 = 80871991.
    std::srand(unsigned((ms / 1000) * 65536 + ms % 1000));
    if (!gForceFeedback) gForceFeedback = ForceFeedback::Create();
    gChaseCamera = nullptr;
    gSecondChaseCamera = nullptr;
    if (!gMatchRestart && !gWorldScene) gWorldScene = port::rwl::RwlCreateScene();
    // A scripted network run (tests) sets up its session through the lobby first.
    if (!gNetworkPlay && NetScriptedSessionRequested() && !NetRunLobby())
        std::fprintf(stderr, "network: no network game\n");
    // Tested again after the lobby. A failed scripted session is only reported, and Enter goes on
    // with whatever gNetworkPlay says now.
    if (!gNetworkPlay) {
        gPlayerOneRecord = new PlayerRecord;
        gPlayerOneRecord->playerKind = kPlayerKindLocal;
        gPlayerOneRecord->riderType = gRiderType;
        // A type outside 0 to 9 falls back to 0, so 9 is kept and 12 becomes 0.
        gPlayerOneRecord->cycleType =
            gCycleType >= 0 && gCycleType < kCycleTypeLimit ? gCycleType : 0;
        gPreloadOnCreate = 1;
        // A restart on the same level skips this preload, as it skips making a scene.
        if (!gMatchRestart) PreloadAnimations(0, 0);
        gLocalRider = Rider::CreateForPlayer(gPlayerOneRecord);
        gPreloadOnCreate = 0;
        gPlayerOneController = new PlayerController(1);
        gPlayerOneController->Attach(gLocalRider);
        gPlayerTwoRider = nullptr;
    } else {
        NetPrepareGame();
    }
    gInMatch = 1;
    gRunState = 1;
    return 0;
}

// The gInMatch test makes a repeated call harmless to the globals: the teardown runs once per
// Enter, and later calls only clear gRunState. The pass argument is not used.
int PlayState::Leave(int) {
    if (gInMatch == 1) {
        // The level goes first, while the riders and controllers still exist, and is told whether
        // this is a restart.
        UnloadLevel(gMatchRestart);
        // The rider forgets its controller before the controller goes.
        if (gLocalRider && gLocalRider->controller == gPlayerOneController)
            gLocalRider->controller = nullptr;
        if (gPlayerTwoRider && gPlayerTwoRider->controller == gPlayerTwoController)
            gPlayerTwoRider->controller = nullptr;
        delete gPlayerOneController;
        gPlayerOneController = nullptr;
        delete gPlayerOneRecord;
        gPlayerOneRecord = nullptr;
        if (gLocalRider) {
            // The HUD outlives this rider, so its pointer is cleared before the delete; Run sets
            // it again after the next load.
            if (gHud && gHud->rider == gLocalRider) gHud->rider = nullptr;
            delete gLocalRider;
            gLocalRider = nullptr;
        }
        delete gPlayerTwoController;
        gPlayerTwoController = nullptr;
        delete gPlayerTwoRider;
        gPlayerTwoRider = nullptr;
        delete gForceFeedback;
        gForceFeedback = nullptr;
        DeleteChaseCameras();
        gTitleMusic.activeCount = gTitleMusic.trackCount;
        gFinishers.Clear();
        gInMatch = 0;
    }
    gRunState = 0;
    return 0;
}

// Shows the game view during play and the loading picture before it. After a match both conditions
// fail, since RunMatch emptied the picture name, and nothing is drawn.
void PlayState::Draw(port::win32::HWND window, const port::win32::RECT* rect) {
    if (gInMatch && gGameViewActive) {
        RealizePalette();
        DrawViewSurround();
        RenderGameFrame(window, rect);
    } else if (gCurrentPicture[0]) {
        ShowPicture(gCurrentPicture);
    }
}

// Returns 0 when the referee ended the match and 1 otherwise, with the command in *result. A
// return of 1 with *result at 0 is possible when the wait for the network players fails; Run then
// finishes the match as usual.
ScreenResult PlayState::RunMatch(int32_t* result) {
    SetUpCameras(0, 0);
    if (!gActiveView) {
        // Without a view there is no match (SetUpCameras has shown its box).
        *result = kResultBackToFrontEnd;
        return 1;
    }
    BindGameControls();
    SetUpMatchHud();
    if (gNetworkPlay) {
        if (!NetWaitForPlayersReady()) return 1;
    }
    ClearFrontRaster();
    RealizePalette();
    gGameViewActive = 1;
    gCurrentPicture[0] = '\0';
    UpdateViewDirtyRect();
    ApplyViewDetail();
    TakeDirtyEraseRect();
    // The clock start is set just before the first frame, after all set-up work. That frame is
    // simulated and drawn before the loop handles a command.
    SetMatchClockStart();
    RunGameFrame();
    RenderGameFrame(gMainWindow, nullptr);

    for (;;) {
        CountPlayFrame();
        // A false return means a command is waiting in *result. The pause toggle and the menu are
        // handled here and play goes on; another command ends the match.
        if (!PumpScreenMessages(result)) {
            if (*result == kResultTogglePause) {
                TogglePause();
            } else if (*result == kCommandInGameMenu) {
                // Whether the display owned the screen is noted before the menu runs, so that it
                // can be taken back afterwards.
                const int owned = gDisplay ? gDisplay->OwnsScreen() : 0;
                const bool accelerated = IsAcceleratedDisplay();
                if (!accelerated) SnapshotScreen();
                // With gRunState at 2 or a replay playing, the menu leaves the voices as they are,
                // so closing it does not resume voices it never paused.
                const bool holdVoices = gRunState != 2 && !ReplayPlaying();
                if (holdVoices) PauseVoices(FirstActiveVoice());
                gGameViewActive = 0;
                gFontCacheOn = 0;
                *result = RunScreenChain(kCommandInGameMenu);
                gFontCacheOn = 1;
                gGameViewActive = 1;
                if (owned && gDisplay) gDisplay->AcquireScreen(1);
                if (!accelerated) ReleaseScreenSnapshot();
                DrawViewSurround();
                if (holdVoices) ResumeVoices(FirstActiveVoice());
                // Only 0 and kResultReturnToStored lead back to the match. Another menu result
                // stays in *result and ends the run.
                if (*result != 0 && *result != kResultReturnToStored) return 1;
                *result = 0;
                RealizePalette();
                BindGameControls();
            } else {
                return 1;
            }
        }
        int ticks = 0;
        // While stopped, the frame is drawn without simulation and the input is polled here, so
        // that the pause can be lifted. The referee still gets its call, with 0 ticks.
        if (gRunState == 1 && gWindowActive) {
            ticks = RunGameFrame();
        } else {
            RenderGameFrame(gMainWindow, nullptr);
            PollInputWhileStopped(&gNextMenuPoll, true);
        }
        // Clearing *result matters: a pause toggled earlier can leave its command there, and Run
        // returns a value other than 0 to the front end as it is.
        if (RefereeStep(ticks) == 1) {
            *result = 0;
            return 0;
        }
    }
}

ScreenResult PlayState::Run() {
    int32_t result = 0;
    gLevelWon = 0;
    // Read once, so the finish follows the branch the match began with even if gNetworkPlay
    // changes meanwhile.
    const bool network = gNetworkPlay != 0;
    // If a command is already waiting, no level is loaded: the players made by Enter are removed
    // and the command is returned.
    if (PumpScreenMessages(&result)) {
        ClearDrawRaster();
        SetCurrentPicture(kLoadingPicture);
        ShowPicture(kLoadingPicture);
        ResetReplayRecording();
        ResetSimulationClock();
        gPreloadOnCreate = 1;
        LoadLevel(chooseLevelFile, gGameMode, gCircuit, gLevelNumber, 0, 0);
        gPreloadOnCreate = 0;
        gLoadedMode = gGameMode;
        // Done after the load and repeated after each reload, because Leave cleared the HUD's
        // rider.
        if (gHud) gHud->rider = gLocalRider;
        RealizePalette();
        FlushFontCache();
        gFontCacheOn = 1;
        if (IsAcceleratedDisplay()) SwitchTo3DOutput();
        PreloadMatchFonts();
        ShrinkMemoryPools();

        for (;;) {
            const bool posted = RunMatch(&result) != 0;
            // Finish.
            DrawViewSurround();
            // The last frame is drawn while the view is still active; only then is the view
            // switched off.
            RenderGameFrame(gMainWindow, nullptr);
            gGameViewActive = 0;
            // A match ended by a command without a recorded result prints ENDED.
            PrintMatchSummary(posted && !gMatchResult[0] ? "ENDED" : gMatchResult);
            ClearMatchPanels();
            PauseLoopingVoices(FirstActiveVoice());
            PauseVoices(FirstActiveVoice());
            // The accelerated display returns to 2D before the play-again question or the lobby is
            // shown; a replay switches it to 3D again.
            if (IsAcceleratedDisplay()) {
                SwitchTo2DOutput();
                ClearFrontRaster();
            }
            if (posted && result != 0) {
                // A posted command ends the run; the match is left first.
                FlushFontCache();
                gFontCacheOn = 0;
                Leave(1);
                break;
            }
            if (!network) {
                if (!gLevelWon) {
                    // Only an answered question replays: a chain ended by a posted command
                    // ends the match, whatever the last answer was.
                    const int32_t answered = RunScreenChain(kScreenPlayAgain) == 0;
                    if (answered && gPlayAgain == 1) {
                        // Must stay set across Leave, Enter and LoadLevel: Leave hands it to
                        // UnloadLevel, and Enter skips the scene and the animation preload. It is
                        // cleared before the next RunMatch.
                        gMatchRestart = 1;
                        Leave(1);
                        Enter();
                        ResetSimulationClock();
                        gPreloadOnCreate = 1;
                        LoadLevel(chooseLevelFile, gGameMode, gCircuit, gLevelNumber, 0, 1);
                        gPreloadOnCreate = 0;
                        if (gHud) gHud->rider = gLocalRider;
                        ResetReplayRecording();
                        gMatchRestart = 0;
                        if (IsAcceleratedDisplay()) SwitchTo3DOutput();
                        continue;
                    }
                }
                FlushFontCache();
                gFontCacheOn = 0;
                Leave(1);
                break;
            }
            FlushFontCache();
            gFontCacheOn = 0;
            if (gDisplay) gDisplay->ShowCursor();
            // Carries the quitting state into UnloadLevel through Leave and is cleared right
            // after, so that the next Enter is not taken for a restart.
            gMatchRestart = NetIsQuitting() ? 1 : 0;
            Leave(1);
            gMatchRestart = 0;
            // The lobby runs after Leave, with the old match's objects gone. A result of 1 starts
            // another match; otherwise the session is closed.
            if (NetRunLobby() == 1) {
                Enter();
                if (gDisplay) gDisplay->HideCursor();
                // Each further network match nests one call deeper. The inner Run does the closing
                // display work, so its result is returned directly.
                return Run();
            }
            NetCloseSession();
            if (gDisplay) gDisplay->HideCursor();
            break;
        }
    } else {
        Leave(1);
    }
    if (IsAcceleratedDisplay()) {
        SwitchTo2DOutput();
        ClearFrontRaster();
    }
    if (gDisplay) gDisplay->AcquireScreen(1);
    // A match that ended without a command leaves 0, which becomes the return to the front end.
    if (result == 0) result = kResultBackToFrontEnd;
    gPlayStarted = 1;
    return result;
}

// --- the attract demo

DemoState::DemoState() : PlayState(0), script(ChooseDemoScript()) {}

DemoState::~DemoState() = default;

// Plays the script without the referee, the menu or a LoadLevel call of its own. Without a script,
// or with a command already waiting, it goes straight to the clean-up.
ScreenResult DemoState::Run() {
    int32_t result = 0;
    if (PumpScreenMessages(&result) && script) {
        ShowPicture(kLoadingPicture);
        ResetReplayRecording();
        DemoScript demo(script);
        // The first step comes before the cameras and the HUD are set up, and demo stays alive
        // until the loop has ended.
        demo.Step();
        SetUpCameras(0, 0);
        SetCurrentPicture(kLoadingPicture);
        ShowPicture(kLoadingPicture);
        BindGameControls();
        Voice* music = StartPausableSound(PickSoundVariant(GetSoundEntry(kDemoStartSound)), nullptr,
                                          1.0f, 1.0f);
        gCurrentPicture[0] = '\0';
        if (gHud) gHud->rider = gLocalRider;
        RealizePalette();
        ClearFrontRaster();
        UpdateViewDirtyRect();
        ApplyViewSize();
        // The view renders as in a match: detail flags, resolution and crop.
        ApplyViewDetail();
        TakeDirtyEraseRect();
        ResetSimulationClock();
        gGameViewActive = 1;
        DrawViewSurround();
        while (ReplayPlaying() && gActiveView) {
            CountPlayFrame();
            // Every command that stops the pump ends the demo, including the pause command, which
            // RunMatch would handle and play on.
            if (!PumpScreenMessages(&result)) break;
            if (gRunState == 1 && gAppActive) {
                RunGameFrame();
            } else {
                RenderGameFrame(gMainWindow, nullptr);
                PollInputWhileStopped(&gNextDemoPoll, false);
            }
        }
        if (music) music->Stop();
    }
    gGameViewActive = 0;
    if (gDisplay) gDisplay->AcquireScreen(1);
    // Enter made a player, a rider and a controller for the demo too, so the full teardown is
    // needed before the recorder is cleared.
    Leave(1);
    if (gReplayRecorder) gReplayRecorder->Clear();
    // The command that broke the loop is dropped; a demo leads back to the front end in each case.
    return kResultBackToFrontEnd;
}
