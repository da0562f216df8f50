// The war match the benchmarks time: the local rider on its cycle in a walled arena with
// pillars, bombs and a dispenser, and as many computer riders as asked for. WarMatch sets the
// match up and takes it down again.
#pragma once

#include "match/matchHud.h"
#include "match/playState.h"
#include "match/referee.h"
#include "match/rider.h"
#include "platform/core/stream.h"
#include "support/walledSquare.h"
#include "world/frameLoop.h"
#include "world/level.h"
#include "world/levelFormat.h"
#include "world/playerController.h"

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline constexpr double kTickBudgetSeconds = 0.016;

// Up to five computer riders on cycles, with fighting personalities.
inline LevelFile WarArena(int computerRiders) {
    LevelFile level;
    level.header.mode = 2;
    level.header.circuitIndex = 1;
    level.header.timeLimit = 60 * 60 * 10;
    testsupport::AddWalledSquare(&level, 10.0f, 390.0f, 4);
    for (int i = 0; i < 6; ++i) {
        PillarRecord pillar;
        pillar.position = Vec3{80.0f + 50.0f * float(i), 250.0f, 0.0f};
        level.records.push_back(pillar);
        BombRecord bomb;
        bomb.position = Vec3{80.0f + 50.0f * float(i), 150.0f, 1.0f};
        bomb.kind = i % 3;
        level.records.push_back(bomb);
    }
    DispenserRecord dispenser;
    dispenser.position = Vec3{200.0f, 320.0f, 0.0f};
    level.records.push_back(dispenser);
    MarkerRecord start;
    start.kind = 0;
    start.position = Vec3{200.0f, 60.0f, 0.0f};
    start.startSlot = 1;
    start.cycleType = 2;
    level.records.push_back(start);
    const int32_t personalities[5] = {0, 1, 2, 3, 17};
    for (int i = 0; i < computerRiders && i < 5; ++i) {
        MarkerRecord rider;
        rider.kind = 0;
        rider.position = Vec3{80.0f + 60.0f * float(i), 340.0f, 0.0f};
        rider.angles = Vec3{0.0f, 0.0f, 180.0f};
        rider.startSlot = 3 + i;
        rider.riderType = i;
        rider.cycleType = 2;
        rider.personality = personalities[i];
        level.records.push_back(rider);
    }
    return level;
}

// The match of WarArena (computerRiders) with the local rider placed and the clock started;
// Loaded() is false (and the benchmark should skip) when the arena did not load.
class WarMatch {
public:
    explicit WarMatch(int computerRiders) {
        CreatePhaseLists();
        gGameMode = kModeWar;
        record.riderType = 0;
        record.cycleType = 2;
        gPlayerOneRecord = &record;
        gLocalRider = Rider::CreateForPlayer(&record);
        controller = new PlayerController(1);
        controller->Attach(gLocalRider);
        loaded = Load(computerRiders);
        if (!loaded) return;
        PlaceLevelRiders();
        SetUpMatchHud();
        gPlayStarted = 1;
        StartMatchClock();
    }
    ~WarMatch() {
        if (loaded) {
            ClearMatchPanels();
            // The arena was parsed straight from its file: marked loaded, unloading deletes
            // its riders and their controllers before the next run.
            gLevelLoaded = 1;
            UnloadLevel(0);
        }
        delete gLocalRider; // before its controller, which the rider lets go of
        gLocalRider = nullptr;
        delete controller;
        gPlayerOneRecord = nullptr;
        DestroyPhaseLists();
    }
    WarMatch(const WarMatch&) = delete;
    WarMatch& operator=(const WarMatch&) = delete;

    bool Loaded() const { return loaded; }
    // The local player's controller (every other controller is a computer rider's).
    Controller* PlayerOne() const { return controller; }

private:
    static bool Load(int computerRiders) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!WarArena(computerRiders).Encode(&bytes, &error)) return false;
        std::FILE* file = std::tmpfile();
        if (!file) return false;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
        FileStream stream(file);
        const int parsed = ParseLevelFile(&stream, "benchwar");
        std::fclose(file);
        return parsed != 0;
    }

    PlayerRecord record;
    PlayerController* controller = nullptr;
    bool loaded = false;
};

} // namespace bench
