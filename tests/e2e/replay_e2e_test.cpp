// Replays end to end: a headless match of computer riders records its window; the instant
// replay and a saved, reloaded replay put every model exactly where the match left it; the
// built-in replays are the game's own recordings, the same on every mkdata run, and the
// attract demo plays them in the real program.
#include "front/view/observationCamera.h"
#include "match/cable.h"
#include "match/hook.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/core/ptrArray.h"
#include "platform/core/stream.h"
#include "platform/memoryStream.h"
#include "port/byteOrder.h"
#include "port/win32/messageBox.h"
#include "replayMatch.h"
#include "support/childProcess.h"
#include "support/golden.h"
#include "world/bomb.h"
#include "world/frontServices.h"
#include "world/level.h"
#include "world/modelHandle.h"
#include "world/replayFile.h"
#include "world/replayRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Where a model stands: the words the playback writes.
struct Placement {
    int32_t mode = 0;
    Vec3 position{};
    Quat orientation{};
    Vec3 angles{};
    Vec3 scale{};
};

Placement PlacementOf(const ModelInstance* model) {
    Placement p;
    p.mode = model->transformMode;
    p.position = model->position;
    if (p.mode == 1) {
        p.orientation = model->orientation;
    } else {
        p.angles = model->angles;
        p.scale = model->scale;
    }
    return p;
}

bool Same(const Placement& a, const Placement& b) {
    return a.mode == b.mode && std::memcmp(&a.position, &b.position, sizeof a.position) == 0 &&
           std::memcmp(&a.orientation, &b.orientation, sizeof a.orientation) == 0 &&
           std::memcmp(&a.angles, &b.angles, sizeof a.angles) == 0 &&
           std::memcmp(&a.scale, &b.scale, sizeof a.scale) == 0;
}

// The live placement of the models the moving objects record, by handle.
std::map<uint32_t, Placement> LivePlacements() {
    std::map<uint32_t, Placement> placements;
    auto add = [&](ModelInstance* model) {
        // A sub-model (a bomb held by its dispenser) keeps its offset on its holder.
        if (model && model->renderState != 2 && !model->parent)
            placements[ModelInstanceHandle(model)] = PlacementOf(model);
    };
    for (ListNode* node = gRockets.head; node; node = node->next)
        add(static_cast<Rocket*>(node)->bodyModel);
    // Riders on foot (a mounted rider's model rides on its cycle's, unrecorded).
    for (ListNode* node = gRiders.head; node; node = node->next) {
        auto* rider = static_cast<Rider*>(node);
        if (!rider->rocket) add(rider->bodyModel);
    }
    for (ListNode* node = gCables.head; node; node = node->next)
        add(static_cast<Cable*>(node)->model);
    // Hooks on a cable (the others sit on their launchers).
    for (ListNode* node = gHooks.head; node; node = node->next) {
        auto* hook = static_cast<Hook*>(node);
        if (hook->attachments.head && !hook->killed) add(hook->model);
    }
    for (ListNode* node = gBombs.head; node; node = node->next)
        add(static_cast<Bomb*>(node)->model);
    return placements;
}

// One installation of the sample tree for the whole suite.
class ReplayEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string tree =
            testsupport::InstallSampleTree(VESKER_MKDATA_PATH, "vesker-replay");
        installed = !tree.empty();
        dir = new fs::path(tree);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(installed) << "mkdata --install failed"; }

    using Outcome = testsupport::ProgramRun;

    static Outcome Run(const std::vector<std::string>& settings) {
        return testsupport::RunGameOnTree(dir->string(), "vesker-replay-run", settings);
    }

    // The replay writer of mkdata over the installed tree; true when it succeeded.
    static bool RewriteReplays() {
        const fs::path run = testsupport::MakeTempDir("vesker-replay-writer");
        const fs::path registry = run / "registry.reg";
        fs::copy_file(dir->parent_path() / "install.reg", registry);
        const Outcome outcome = testsupport::RunProgram(
            VESKER_MKDATA_PATH, {"--only", "replays", dir->string()},
            testsupport::ProgramEnvironment({"VESKER_REGISTRY=" + registry.string()}),
            run.string());
        return outcome.exited && outcome.exitCode == 0;
    }

    // The front end passes VESKER_DEMO on once its start-up hook is in.
    static fs::path* dir;
    static bool installed;
};

fs::path* ReplayEndToEnd::dir = nullptr;
bool ReplayEndToEnd::installed = false;

TEST_F(ReplayEndToEnd, ReplaysPutEveryModelWhereTheMatchLeftIt) {
    mkdata::HeadlessMatch match;
    std::string error;
    ASSERT_TRUE(match.Open(dir->string(), &error)) << error;
    ASSERT_TRUE(match.Start(2, 3, 1, &error)) << error; // war: cycles, riders, cables
    port::win32::ResetShownBoxes();
    match.RunTicks(900);
    match.RunToRecordTick();
    ASSERT_EQ(gReplayRecorder->recordParity, 1);
    const std::map<uint32_t, Placement> live = LivePlacements();
    ASSERT_GE(live.size(), 6u);

    // The live recorder's viewing order wraps through the riders.
    ModelInstance* riders[6] = {};
    const int32_t count = CollectRiderModels(riders, 6);
    ASSERT_GE(count, 2);
    gReplayRecorder->viewedObject = 0;
    EXPECT_EQ(gReplayRecorder->NextViewedRider(riders[0]), riders[1]);
    EXPECT_EQ(gReplayRecorder->NextViewedRider(riders[count - 1]), riders[0]);

    // The file of the window, written before anything plays.
    ReplayRecorder* copy = gReplayRecorder->MakeCopy();
    ASSERT_NE(copy, nullptr);
    MemoryStream file;
    ASSERT_EQ(copy->Save(&file), 1);
    delete copy;

    // Bombs held by their dispensers ride on them as sub-models: the replay keeps their offset.
    std::map<ModelInstance*, Placement> held;
    for (ListNode* node = gBombs.head; node; node = node->next) {
        ModelInstance* model = static_cast<Bomb*>(node)->model;
        if (model && model->parent) held[model] = PlacementOf(model);
    }

    // Instant replay at real speed to its end: every model at its live placement again.
    for (const auto& entry : live) {
        ModelInstance* model = ResolveModelInstanceHandle(entry.first);
        model->position = Vec3{};
        model->orientation = Quat{1, 0, 0, 0};
    }
    gReplayRecorder->playing = 1;
    gReplayRecorder->playbackStartPending = 1;
    gReplayRecorder->PlayTicks(2);
    ASSERT_NE(gReplayRecorder->playbackCamera, nullptr);
    static_cast<ObservationCamera*>(gReplayRecorder->playbackCamera)->slowMotion = 1.0f;
    for (int frame = 0; frame < 600 && gReplayRecorder->playing; ++frame)
        gReplayRecorder->PlayTicks(2);
    ASSERT_EQ(gReplayRecorder->playing, 0);
    int same = 0;
    for (const auto& entry : live) {
        ModelInstance* model = ResolveModelInstanceHandle(entry.first);
        ASSERT_NE(model, nullptr);
        if (Same(PlacementOf(model), entry.second)) {
            ++same;
        } else {
            const Placement now = PlacementOf(model);
            ADD_FAILURE() << "model of kind " << model->kind << " at " << now.position.x << ", "
                          << now.position.y << ", " << now.position.z << " mode " << now.mode
                          << ", not where the match left it: " << entry.second.position.x << ", "
                          << entry.second.position.y << ", " << entry.second.position.z << " mode "
                          << entry.second.mode;
        }
    }
    EXPECT_EQ(same, int(live.size()));
    for (const auto& entry : held) EXPECT_TRUE(Same(PlacementOf(entry.first), entry.second));

    // Saved, the level unloaded and loaded again: the replay's own models end the same.
    match.Stop();
    ASSERT_TRUE(match.Start(2, 3, 1, &error)) << error;
    file.Seek(0, 0);
    ReplayRecorder* replay = LoadReplay(&file, "window.rep");
    ASSERT_NE(replay, nullptr);
    replay->holdAtEnd = 1;
    ReplayRecorder* own = gReplayRecorder;
    own->QueuePlayback(replay);
    own->PlayTicks(2);
    ASSERT_EQ(gReplayRecorder, replay);
    static_cast<ObservationCamera*>(replay->playbackCamera)->slowMotion = 1.0f;
    for (int frame = 0; frame < 600 && replay->dataQueue.Count() > 0; ++frame) replay->PlayTicks(2);
    ASSERT_EQ(replay->dataQueue.Count(), 0);
    ASSERT_NE(replay->modelPairs, nullptr);
    int matched = 0;
    for (int32_t i = 0; i + 1 < replay->modelPairs->count; i += 2) {
        const auto found = live.find(PtrArray::ToWord(replay->modelPairs->items[i]));
        if (found == live.end()) continue;
        ModelInstance* made =
            ResolveModelInstanceHandle(PtrArray::ToWord(replay->modelPairs->items[i + 1]));
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(Same(PlacementOf(made), found->second)) << "made model of kind " << made->kind;
        ++matched;
    }
    EXPECT_EQ(matched, int(live.size()));
    replay->stopRequest = 1;
    replay->PlayTicks(2);
    EXPECT_EQ(gReplayRecorder, own);
    delete replay;
    EXPECT_EQ(port::win32::ShownBoxCount(), 0);
    match.Close();
}

TEST_F(ReplayEndToEnd, TheBuiltInReplaysAreTheGamesOwnAndTheSameOnEveryRun) {
    const fs::path replays = *dir / "data" / "replay";
    const int32_t headers[6][3] = {{0, 1, 2}, {0, 1, 2}, {2, 2, 1},
                                   {2, 2, 1}, {1, 1, 2}, {1, 1, 2}};
    std::vector<std::vector<uint8_t>> first;
    for (int i = 0; i < 6; ++i) {
        first.push_back(ReadAll(replays / ("freplay" + std::to_string(i + 1) + ".rep")));
        ASSERT_GT(first.back().size(), 12u) << i;
        for (int w = 0; w < 3; ++w)
            EXPECT_EQ(int32_t(port::ReadLe32(first.back().data() + 4 * w)), headers[i][w]) << i;
    }
    EXPECT_NE(first[0], first[1]); // two different windows of one level

    // A second run of the writer over the same tree gives the same bytes.
    ASSERT_TRUE(RewriteReplays());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ReadAll(replays / ("freplay" + std::to_string(i + 1) + ".rep")), first[i]) << i;
}

TEST_F(ReplayEndToEnd, TheAttractDemoPlaysTheBuiltInReplaysAndStepsOverABrokenOne) {
    const fs::path shots = testsupport::MakeTempDir("vesker-replay-shots");
    Outcome outcome = Run({"VESKER_DEMO=6", "VESKER_FRAME_MS=240", "VESKER_MAX_FRAMES=4000",
                           "VESKER_SCREENSHOT_DIR=" + shots.string()});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_EQ(Count(outcome.output, "ended"), 6) << outcome.output;
    EXPECT_EQ(Count(outcome.output, "Start Replay"), 12) << outcome.output;
    EXPECT_EQ(Count(outcome.errors, "message box"), 0) << outcome.errors;
    // The replays move: the pictures of the view are not all alike.
    std::vector<std::vector<uint8_t>> pictures;
    for (const auto& entry : fs::directory_iterator(shots)) {
        std::vector<uint8_t> bytes = ReadAll(entry.path());
        if (bytes.size() > 20000) pictures.push_back(std::move(bytes));
    }
    ASSERT_GE(pictures.size(), 2u);
    bool differ = false;
    for (size_t i = 1; i < pictures.size() && !differ; ++i) differ = pictures[i] != pictures[0];
    EXPECT_TRUE(differ);

    // A garbled replay is stepped over with its message; the demo still ends. Each file is
    // garbled past its header, so that it still names its own level and whichever script the
    // demo chooses opens it and refuses it (a header naming another level is passed silently).
    for (int i = 1; i <= 6; ++i) {
        const fs::path broken = *dir / "data" / "replay" / ("freplay" + std::to_string(i) + ".rep");
        std::vector<uint8_t> bytes = ReadAll(broken);
        for (size_t k = 12; k < bytes.size(); k += 7) bytes[k] ^= 0x5A;
        std::ofstream(broken, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    outcome = Run({"VESKER_DEMO=1", "VESKER_FRAME_MS=240", "VESKER_MAX_FRAMES=1000"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(Count(outcome.output, "demo 1 of 1 ended"), 1) << outcome.output;
    EXPECT_GE(Count(outcome.errors, "is refused"), 1) << outcome.errors;
    EXPECT_EQ(Count(outcome.errors, "message box"), 0) << "no box in the attract cycle";
    // The writer makes the tree whole again for the other tests.
    EXPECT_TRUE(RewriteReplays());
}

} // namespace
