/*
 * Loads a level, puts riders in it and takes it down again. LoadLevel opens a file and
 * ParseLevelFile copies its header into the globals below, then builds one object per record; if
 * no file can be used, BuildDefaultLevel makes a small arena instead. PlaceLevelRiders runs after
 * that, because it needs the start markers. UnloadLevel empties the object lists but spares the
 * local riders and their controllers, and does nothing unless LoadLevel has finished. The Choose
 * functions at the end pick textures, sky and billboards from the same globals.
 */
#include "world/level.h"

#include "platform/core/deterministicRandom.h"
#include "platform/core/settings.h"
#include "platform/core/stream.h"
#include "platform/network/netSession.h"
#include "platform/shell/main.h"
#include "world/animationLibrary.h"
#include "world/arena.h"
#include "world/bomb.h"
#include "world/bombDispenser.h"
#include "world/controller.h"
#include "world/debris.h"
#include "world/explosion.h"
#include "world/flail.h"
#include "world/frontServices.h"
#include "world/gate.h"
#include "world/goal.h"
#include "world/marker.h"
#include "world/matchServices.h"
#include "world/painter.h"
#include "world/pillar.h"
#include "world/popwall.h"
#include "world/replayRecorder.h"
#include "world/sceneryBox.h"
#include "world/sceneryObject.h"
#include "world/spool.h"
#include "world/wall.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

int32_t gLevelMode = 0;
int32_t gLevelFileNumber = 0;
int32_t gLevelFlags = 0;
int32_t gLevelBallVariant = 0;
int32_t gDifficulty = 0;
int32_t gCircuitIndex = 0;
int32_t gWarPointsToWin = 0;
int32_t gTimeLimit = 0;
int32_t gPointsToWin = 0;
int32_t gPointSpread = 0;
int32_t gBallsPerSpawn = 0;
int32_t gMaxBalls = 0;
int32_t gQualifyingTime = 0;
int32_t gLaps = 0;
int32_t gGatesPerLap = 0;
int32_t gGateOrder[kMaxGateOrder] = {};
int32_t gSkyOverride = 0;
int32_t gWallThemeOverride = 0;
int32_t gBallVariant = 0;

int32_t gLevelLoaded = 0;
int32_t gDemoLevel = 0;
int32_t gPreloadOnCreate = 0;
int32_t gBillboardAnnouncement = 0;
// Both names are heap copies made by CopyText and owned here; they are released through FreeText.
char* gLevelFileName = nullptr;
char* gLevelDisplayName = nullptr;
int32_t gPlacedRiderCount = 0;
int32_t gTraining = 0;
int32_t gLevelNumber = 0;
int32_t gCircuit = 0;

const char* const kLevelModePrefixes[kLevelModePrefixCount] = {"rb", "rr", "rw", "tg"};

LevelParseReport gLevelParseReport;

namespace {

constexpr int kRecordKinds = int(std::variant_size_v<LevelRecord>);

// Turns a run-time index into a compile-time alternative of the variant by trying each in turn. An
// index past the last one gives 0.
template <size_t I = 0> uint32_t TagOfIndex(size_t index) {
    if constexpr (I < std::variant_size_v<LevelRecord>) {
        if (index == I) return std::variant_alternative_t<I, LevelRecord>::kTag;
        return TagOfIndex<I + 1>(index);
    } else {
        return 0;
    }
}

// Makes an empty record of the kind at that index, ready for its Transfer. The last kind also
// catches every index that is too large, so callers must check the index first, as ParseLevelFile
// does.
template <size_t I = 0> LevelRecord RecordOfIndex(size_t index) {
    if constexpr (I + 1 < std::variant_size_v<LevelRecord>) {
        if (index == I) return LevelRecord(std::in_place_index<I>);
        return RecordOfIndex<I + 1>(index);
    } else {
        return LevelRecord(std::in_place_index<I>);
    }
}

char* CopyText(const char* text) {
    size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Takes the pointer by reference and clears it, so freeing the same name twice does no harm.
void FreeText(char*& text) {
    delete[] text;
    text = nullptr;
}

const char* NameForMessages(const char* fileName) {
    return fileName ? fileName : "(stream)";
}

// Makes the object of a record; every kind of record has its class.
void BuildRecord(const LevelRecord& record) {
    static_assert(std::variant_size_v<LevelRecord> == 15, "a new record kind needs its class here");
    if (auto* r = std::get_if<ArenaRecord>(&record)) {
        Arena::CreateFromRecord(*r);
    } else if (auto* r = std::get_if<WallRecord>(&record)) {
        Wall::CreateFromRecord(*r);
    } else if (auto* r = std::get_if<MarkerRecord>(&record)) {
        Marker::CreateFromRecord(*r);
    } else if (auto* r = std::get_if<SceneryRecord>(&record)) {
        SceneryObject::CreateFromRecord(*r);
    } else if (auto* r = std::get_if<SceneryBoxRecord>(&record)) {
        SceneryBox::CreateFromRecord(*r);
    } else if (auto* r = std::get_if<GoalRecord>(&record)) {
        Goal::CreateFromRecord(*r);
    } else if (auto* r = std::get_if<PillarRecord>(&record)) {
        Pillar::CreateFromRecord(*r, 0.0f);
    } else if (auto* r = std::get_if<GateRecord>(&record)) {
        Gate* gate = Gate::CreateFromRecord(*r);
        // A gate of types 3-5 holds a pop-up wall between its pillars.
        if (r->HasPopWall()) {
            // The pop-up wall is made even when the gate was not. The two are linked in both
            // directions, and only when both exist.
            PopWall* wall = PopWall::CreateFromRecord(r->popWall);
            if (gate && wall) {
                gate->popWall = wall;
                wall->owner = gate;
            }
        }
    } else if (auto* r = std::get_if<PopWallRecord>(&record)) {
        PopWall::CreateFromRecord(*r);
    } else if (auto* r = std::get_if<SpoolRecord>(&record)) {
        Spool::CreateFromRecord(*r);
    } else if (auto* r = std::get_if<PainterRecord>(&record)) {
        Painter::CreateFromRecord(*r);
    } else if (auto* r = std::get_if<FlailRecord>(&record)) {
        Flail::CreateFromRecord(*r);
    } else if (auto* r = std::get_if<BombRecord>(&record)) {
        Bomb::CreateFromRecord(*r);
    } else if (auto* r = std::get_if<DispenserRecord>(&record)) {
        BombDispenser::CreateFromRecord(*r);
    } else if (auto* r = std::get_if<HarpoonRecord>(&record)) {
        CreateHarpoonTurret(*r);
    }
}

// One line of the level report: on standard error and kept in the report, never a box, so
// that loading goes on without waiting for anyone.
void Note(LevelParseReport& report, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Note(LevelParseReport& report, const char* format, ...) {
    // Longer messages are cut to 511 characters, both on standard error and in the report.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", text);
    report.messages.emplace_back(text);
}

bool RecordRefused(const LevelRecord& record) {
    return std::visit([](const auto& r) { return r.refused; }, record);
}

void TakeHeader(const LevelHeader& h) {
    gWallThemeOverride = 0;
    gSkyOverride = 0;
    gLevelMode = h.mode;
    gLevelFileNumber = h.levelNumber;
    gLevelFlags = h.flags;
    // Bit 0 of the flags says that the header carries these four values. Without it they are
    // zeroed and the bit is set, so gLevelFlags has bit 0 set either way.
    if (h.flags & 1) {
        gLevelBallVariant = h.ballVariant;
        gDifficulty = h.difficulty;
        gCircuitIndex = h.circuitIndex;
        gWarPointsToWin = h.warPointsToWin;
    } else {
        gLevelBallVariant = 0;
        gDifficulty = 0;
        gCircuitIndex = 0;
        gWarPointsToWin = 0;
        gLevelFlags |= 1;
    }
    // Only the values belonging to the header's mode are taken; those of the other modes keep what
    // an earlier level left in them.
    if (h.mode == 0) {
        gTimeLimit = h.timeLimit;
        gPointsToWin = h.pointsToWin;
        gPointSpread = h.pointSpread;
        gBallsPerSpawn = h.ballsPerSpawn;
        gMaxBalls = h.maxBalls;
    } else if (h.mode == 1) {
        gQualifyingTime = h.qualifyingTime;
        gLaps = h.laps;
        // The count is capped so that the copy stays inside gGateOrder. A count of 0 stands for
        // the order 1, 2, 3, while a negative count is stored as it is and leaves the order
        // untouched.
        gGatesPerLap = std::min<int32_t>(h.gatesPerLap, kMaxGateOrder);
        if (h.gatesPerLap >= 1) {
            for (int32_t i = 0; i < gGatesPerLap; ++i) gGateOrder[i] = h.gateOrder[i];
        } else if (h.gatesPerLap == 0) {
            gGateOrder[0] = 1;
            gGateOrder[1] = 2;
            gGateOrder[2] = 3;
            gGatesPerLap = 3;
        }
    } else if (h.mode == 2) {
        gTimeLimit = h.timeLimit;
    }
    gSkyOverride = h.sky;
    gWallThemeOverride = h.theme;

    // The lobby's time or laps replace the file's; the mode is the one of the lobby.
    if (IsNetworkGame()) {
        // This reads gGameMode before it is replaced by the file's mode further down, so the two
        // steps cannot change places.
        if (gGameMode == 1) {
            gLaps = gNetLaps;
        } else {
            // Minutes from the registry or the lobby; a stored value too large for ticks
            // saturates instead of overflowing.
            int64_t ticks = int64_t(gNetTimeLimit) * 3600;
            // One minute is 3600 ticks, so 10 minutes give 36000. The 64-bit product is clamped
            // because anything above 596523 minutes would not fit in 32 bits.
            gTimeLimit = int32_t(std::clamp<int64_t>(ticks, INT32_MIN, INT32_MAX));
        }
    }
    gGameMode = gLevelMode;
    gBallVariant = gLevelBallVariant;
}

template <class List, class Skip> void DeleteListed(List& list, Skip skip) {
    ListNode* node = list.head;
    while (node) {
        // The next node is read first, because deleting an object can unlink it from the list, as
        // ~Goal does. This relies on no destructor deleting its neighbour in the same list.
        ListNode* next = node->next;
        if (!skip(node)) delete node;
        node = next;
    }
}

template <class List> void DeleteListed(List& list) {
    DeleteListed(list, [](ListNode*) { return false; });
}

} // namespace

// The result is the kind's position in the LevelRecord variant. It serves both RecordOfIndex and
// the report's countByTag, and is -1 for an unknown tag.
int LevelTagIndex(uint32_t tag) {
    for (int i = 0; i < kRecordKinds; ++i) {
        if (TagOfIndex(size_t(i)) == tag) return i;
    }
    return -1;
}

// Returns 0 only when the header is cut short, before any level global has been changed. A level
// that breaks off later still returns 1 and keeps the objects built so far; the report tells how
// it ended.
int ParseLevelFile(Stream* stream, const char* fileName) {
    const char* name = NameForMessages(fileName);
    LevelParseReport report;
    LevelReader reader(stream);

    LevelHeader header;
    header.version = 0;
    header.Transfer(reader);
    // A wrong version ends the program, but a header cut short may simply not have reached its
    // version. That case is left to the next test, which leads to the default level.
    if (header.version != kLevelVersion && !reader.IsShort()) {
        ReportError(1, "Internal error", "Level file %s has version %d; version %d is needed.\n",
                    name, header.version, kLevelVersion);
        FatalErrorExit("level");
    }
    if (reader.IsShort()) {
        // Nothing of the level can be trusted: the default level is built in its place.
        report.refused = 1;
        report.shortRecord = 1;
        report.stopOffset = reader.Offset();
        Note(report, "Level file %s ends inside its header at offset %d; it is not loaded.", name,
             reader.Offset());
        gLevelParseReport = report;
        return 0;
    }
    if (header.mode == 1 && header.gatesPerLap > kMaxGateOrder) {
        Note(report, "Level file %s: %d gates per lap do not fit in %d; the first %d are kept.",
             name, header.gatesPerLap, kMaxGateOrder, kMaxGateOrder);
    }
    TakeHeader(header);

    for (;;) {
        int32_t at = reader.Offset();
        uint32_t tag = 0;
        if (!reader.NextTag(&tag)) {
            // A failed read that did not move the offset is the proper end of the file; if the
            // offset moved, part of a tag was there.
            if (reader.Offset() != at) {
                report.shortRecord = 1;
                report.stopOffset = at;
                Note(report,
                     "Level file %s ends inside a record tag at offset %d; the level ends there.",
                     name, at);
            } else {
                report.complete = 1;
            }
            break;
        }
        int index = LevelTagIndex(tag);
        // Only a record's own Transfer knows how long it is, so an unknown tag leaves no way to
        // find the next record.
        if (index < 0) {
            report.unknownTag = 1;
            report.stopOffset = at;
            Note(report,
                 "Level file %s: unknown record tag \"%s\" at offset %d; the level ends there.",
                 name, FourCharTagText(tag).c_str(), at);
            break;
        }
        LevelRecord record = RecordOfIndex(size_t(index));
        std::visit([&reader](auto& r) { r.Transfer(reader); }, record);
        const std::string tagText = FourCharTagText(tag);
        // Each refused record (or nested turret) is reported once; the others are made.
        for (const std::string& reason : reader.TakeRefusals()) {
            ++report.refusedRecords;
            Note(report, "Level file %s: the \"%s\" record at offset %d is refused: %s; %s.", name,
                 tagText.c_str(), at, reason.c_str(),
                 reader.IsStopped() ? "the level ends there" : "the level goes on");
        }
        // A stopped reader ends the level before the record is counted or built. A record that
        // merely runs into the end of the file is handled below: it is counted, and built unless
        // refused, before the loop ends.
        if (reader.IsStopped()) {
            report.stopOffset = at;
            break;
        }
        ++report.records;
        ++report.countByTag[index];
        if (!RecordRefused(record)) BuildRecord(record);
        if (reader.IsShort()) {
            report.shortRecord = 1;
            report.stopOffset = at;
            Note(report,
                 "Level file %s ends inside the \"%s\" record at offset %d; the level ends "
                 "there.",
                 name, tagText.c_str(), at);
            break;
        }
    }
    gLevelParseReport = report;
    return 1;
}

// Mode 1, circuit 2, level 3 gives "rr0103.dat", as circuits count from 1 but are written from 0.
// The same level in a network game is "mprr03.dat", where the circuit plays no part. On failure
// the buffer holds an empty string, provided it has any room.
bool MakeLevelFileName(char* out, size_t outSize, int mode, int circuit, int levelNumber,
                       int network) {
    if (outSize == 0) return false;
    out[0] = '\0';
    if (mode < 0 || mode >= kLevelModePrefixCount) return false;
    int written;
    if (network) {
        written =
            std::snprintf(out, outSize, "mp%s%02d.dat", kLevelModePrefixes[mode], levelNumber);
    } else {
        if (circuit < 1) return false;
        written = std::snprintf(out, outSize, "%s%02d%02d.dat", kLevelModePrefixes[mode],
                                circuit - 1, levelNumber);
    }
    // snprintf returns the length the whole name needs, so a result of outSize or more means it
    // was cut. A cut name could match another file and is refused.
    if (written < 0 || size_t(written) >= outSize) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void LoadLevel(int chooseFile, int mode, int circuit, int levelNumber, int demo, int skipPreload) {
    // Cleared before anything is built, because ChooseBillboard sets it and the value is read
    // again once the level stands.
    gBillboardAnnouncement = 0;
    gDemoLevel = demo;
    ClearSoundMarks();
    ResetAnnouncer();
    if (!demo) {
        if (gLoadedMode != gGameMode) {
            QueueAnnouncement(gGameMode == 1 ? 121 : gGameMode == 2 ? 120 : 122);
        }
        // These entries are only marked here. PreloadMarkedSounds near the end works on the marks,
        // so any made while the level is built are included too.
        for (int32_t entry : {112, 118, 20, 21}) MarkSound(entry);
        PreloadAnimations(0, 38);
    } else {
        MarkSound(112);
        MarkSound(118);
        PreloadAnimations(0, 116);
    }

    char name[64] = "Test.dat";
    FileStream* stream = nullptr;
    if (chooseFile) {
        stream = OpenLevelFileWithDialog();
    } else if (MakeLevelFileName(name, sizeof name, mode, circuit, levelNumber, IsNetworkGame())) {
        stream = OpenLevelFile(name);
    } else {
        // Loading goes on with the default level; nobody is asked in the middle of it.
        std::fprintf(stderr,
                     "No level file for mode %d, circuit %d, level %d: the default level "
                     "is built.\n",
                     mode, circuit, levelNumber);
    }

    int parsed = 0;
    if (stream) {
        parsed = ParseLevelFile(stream, name);
        // The handle is reached through the stream, so it has to be closed before the stream is
        // deleted.
        std::fclose(stream->GetHandle());
        delete stream;
    }
    if (parsed) {
        // For a level asked for by number the arguments override the header's circuit and level; a
        // file picked in the dialog keeps its own.
        if (!chooseFile) {
            gCircuitIndex = circuit - 1;
            gLevelFileNumber = levelNumber;
        }
        gTraining = 0;
        if (IsNetworkGame()) {
            // Network games use circuit index 3 whatever the file says. Otherwise index 0 means
            // training, and 7 or more is brought down to 6, the last column of the sky table:
            // circuit 9 becomes index 8 and then 6.
            gCircuitIndex = 3;
        } else if (gCircuitIndex == 0) {
            gTraining = 1;
        } else if (gCircuitIndex >= 7) {
            gCircuitIndex = 6;
        }
    } else {
        BuildDefaultLevel();
        std::snprintf(name, sizeof name, "default.dat");
    }

    // The mode is compared again here because the header may have replaced gGameMode since the
    // first announcement.
    if (gBillboardAnnouncement && !demo && gLoadedMode != gGameMode) {
        QueueAnnouncement(gBillboardAnnouncement);
    }
    // A level file may come without an arena record, so one is made here if needed.
    if (!gArena) new Arena;

    FreeText(gLevelFileName);
    // The extension is cut off in the local buffer, so the stored name is "rr0103" rather than
    // "rr0103.dat".
    if (char* dot = std::strrchr(name, '.')) *dot = '\0';
    gLevelFileName = CopyText(name);

    PlaceLevelRiders();
    if (!skipPreload && !demo) {
        PreloadDispenserModels();
        PreloadSprayerModels();
        PreloadLevelModels();
    }
    PreloadRiderSounds();
    PreloadMarkedSounds();
    gLevelNumber = levelNumber;
    gCircuit = circuit;
    gLevelLoaded = 1;
}

// The built-in level: a square arena of four walls with one start marker and a parked
// cycle of type 0. It lies at positive coordinates, where the collision boxes' ordering holds.
void BuildDefaultLevel() {
    gWallThemeOverride = 0;
    gSkyOverride = 0;
    const Vec3 start{510.0f, 410.0f, 0.0f};
    auto* marker = new StartMarker(start);
    // The cycle is parked beside the start point, so that a player's own cycle, put on the
    // start point, does not stand inside it. The marker counts as used: no computer rider
    // is put there, and player one is still placed at it.
    marker->position.x += kDefaultLevelParkingOffset;
    CreateRocketFromMarker(marker);
    marker->position = start;
    marker->used = 1;
    const Vec2 corners[4] = {{20.0f, 20.0f}, {20.0f, 780.0f}, {980.0f, 780.0f}, {980.0f, 20.0f}};
    for (int i = 0; i < 4; ++i) {
        Wall::CreateWithTop(0, 2, corners[i], corners[(i + 1) % 4], 8.0f);
    }
    if (!gArena) new Arena;
}

namespace {

// The first start marker not yet used, in list order.
StartMarker* FirstFreeStart() {
    for (Marker* m = Marker::FindFirst(kMarkerStart, 0); m;
         m = Marker::FindNext(m, kMarkerStart, 0)) {
        StartMarker* start = m->AsStart();
        if (start && !start->used) return start;
    }
    return nullptr;
}

// Falls back to the first free start when the slot has no marker or its marker is used, and gives
// null when none is free.
StartMarker* StartForSlot(int32_t slot) {
    StartMarker* start = Marker::FindStartSlot(slot);
    return (start && !start->used) ? start : FirstFreeStart();
}

// Player one's start: its slot, else the first free start, else the first start marker even
// when a cycle is parked there (the default level's).
StartMarker* StartForPlayerOne() {
    if (StartMarker* start = StartForSlot(1)) return start;
    Marker* first = Marker::FindFirst(kMarkerStart, 0);
    return first ? first->AsStart() : nullptr;
}

// The camera pointer is taken by reference, so a camera is created on first use and then reused.
// Without a rider the camera keeps its old target.
void FollowWithCamera(ChaseCamera*& camera, Rider* rider) {
    if (!rider) return;
    if (!camera) camera = new ChaseCamera;
    camera->SetTarget(RiderBody(rider));
}

void PlaceNetworkRiders() {
    NetPlaceRiders();
    for (Marker* m = Marker::FindFirst(kMarkerStart, 0); m;
         m = Marker::FindNext(m, kMarkerStart, 0)) {
        StartMarker* start = m->AsStart();
        if (!start || start->used) continue;
        // On starts still free after NetPlaceRiders, only neutral riders and those of type -1 are
        // spawned. Starts with any other type stay empty in a network game.
        if (start->riderType == kRiderTypeNeutral) {
            if (Rider* rider = start->SpawnRider()) {
                JoinTeam(rider, 0);
                NameNetworkComputerRider(rider);
            }
        } else if (start->riderType == -1) {
            start->SpawnRider();
        }
    }
}

} // namespace

void PlaceLevelRiders() {
    if (IsNetworkGame()) {
        PlaceNetworkRiders();
        return;
    }
    gPlacedRiderCount = 0;
    int noOpponents = 1;
    int32_t substitute = -1;

    // The players are placed before the loop over the markers, so that computer riders only get
    // the starts left over.
    if (gPlayerOneRecord && gLocalRider) {
        if (StartMarker* start = StartForPlayerOne())
            start->PlaceRider(gPlayerOneRecord, gLocalRider);
        gHomeTeam = JoinTeam(gLocalRider, 1);
    }
    if (gPlayerTwoRecord && gPlayerTwoRider) {
        if (StartMarker* start = StartForSlot(2)) {
            start->PlaceRider(gPlayerTwoRecord, gPlayerTwoRider);
        }
        noOpponents = 0;
        gAwayTeam = JoinTeam(gPlayerTwoRider, 2);
    }

    for (Marker* m = Marker::FindFirst(kMarkerStart, 0); m;
         m = Marker::FindNext(m, kMarkerStart, 0)) {
        StartMarker* start = m->AsStart();
        if (!start || start->used) continue;
        // The marker's type may be swapped below for the spawn alone. It is put back at the end of
        // the loop, so the marker keeps the type the level gave it.
        int32_t ownType = start->riderType;
        if (ownType != kRiderTypeNeutral && ownType != -1) {
            ++gPlacedRiderCount;
            noOpponents = 0;
            if (gGameMode == 0 && gPlayerOneRecord && ownType == gPlayerOneRecord->riderType) {
                if (substitute == -1) {
                    // Drawn once from 0 to 7, so all opponents that share player one's type get
                    // the same replacement. A draw equal to the player's type moves down by one:
                    // type 5 with draw 5 gives 4. Type 0 with draw 0 would give -1, the mark for
                    // "not drawn yet", so 1 is used.
                    substitute = int32_t(DeterministicRandom(0) & 7);
                    if (substitute == gPlayerOneRecord->riderType) --substitute;
                    if (substitute == -1) substitute = 1;
                }
                start->riderType = substitute;
            }
        }
        if (Rider* rider = start->SpawnRider()) {
            if (start->riderType == kRiderTypeNeutral) {
                JoinTeam(rider, 0);
            } else {
                Team* team = JoinTeam(rider, 3);
                // Player two's team, if there is one, stays the away team; otherwise the first
                // team joined by a computer rider here becomes it.
                if (!gAwayTeam) gAwayTeam = team;
            }
        }
        start->riderType = ownType;
    }

    if (gGameMode == 0) {
        // Neutral riders and starts of type -1 do not count as opponents, so a level with only
        // those switches to ball variant 1. That variant is played without a point spread, also
        // when the level asked for it itself.
        if (noOpponents) {
            gBallVariant = 1;
            gGameMode = gLevelMode;
        }
        if (gBallVariant == 1) gPointSpread = 0;
    }
    FollowWithCamera(gChaseCamera, gLocalRider);
    FollowWithCamera(gSecondChaseCamera, gPlayerTwoRider);
}

void UnloadLevel(int keepNetworkSession) {
    if (!gLevelLoaded) return;
    // Playbacks end and the window lets go of the models it keeps before the objects go.
    ClearReplaysForUnload();
    int keep = keepNetworkSession;
    if (IsNetworkGame()) {
        if (keep == 0) {
            NetCloseSession();
        } else {
            NetFreePlayers();
            // In a network game a nonzero argument saves only the session. Resetting keep means
            // the names and animations are freed below all the same; outside a network game a
            // nonzero argument keeps them.
            keep = 0;
        }
    }
    ClearTeams();
    // PlaceLevelRiders sets the away team only while this is null, so a pointer left over from the
    // old level would stick.
    gHomeTeam = nullptr;
    gAwayTeam = nullptr;

    if (gLocalRider) ResetRider(gLocalRider);
    if (gPlayerTwoRider) ResetRider(gPlayerTwoRider);
    // Every rider, including the local ones that survive, is taken off its rocket before the
    // rockets are deleted, so none keeps a pointer to a deleted one.
    for (ListNode* node = gRiders.head; node; node = node->next) {
        PlaceRiderOnRocket(RiderOfObject(static_cast<GameObject*>(node)), nullptr);
    }

    auto isLocalRider = [](ListNode* node) {
        return (gLocalRider && node == RiderBody(gLocalRider)) ||
               (gPlayerTwoRider && node == RiderBody(gPlayerTwoRider));
    };
    // The objects go without a trace in the replay window: what they would record there
    // (debris pieces and models leaving) belongs to no match.
    const int32_t wasRecording = gReplayRecorder ? gReplayRecorder->recording : 0;
    if (gReplayRecorder) gReplayRecorder->recording = 0;
    DeleteListed(gExplosions);
    DeleteListed(gSceneryBoxes);
    DeleteHooksAndCables();
    DeleteListed(gRockets);
    DeleteListed(gRiders, isLocalRider);
    DeleteListed(gPillars);
    DeleteListed(gBombs);
    DeleteListed(gWalls);
    DeleteListed(gSceneryObjects);
    DeleteListed(gMarkers);
    DeleteListed(gDebris);
    // Explosions were already deleted above, as were the scenery boxes that get a second pass
    // further down. The repeat removes whatever was added to these lists while other objects were
    // going away.
    DeleteListed(gExplosions);
    DeleteListed(gSpools);
    DeleteListed(gFlails);
    DeleteListed(gPainters);
    DeleteListed(gDispensers);
    DeleteHarpoonTurrets();
    DeleteListed(gGoals);
    DeleteListed(gGates);
    DeleteListed(gPopWalls);
    DeleteListed(gSceneryBoxes);
    delete gArena;
    if (gReplayRecorder) gReplayRecorder->recording = wasRecording;

    // The controllers of the two surviving riders must outlive the level with them; all others in
    // the list are deleted.
    Controller* keepOne = gLocalRider ? RiderController(gLocalRider) : nullptr;
    Controller* keepTwo = gPlayerTwoRider ? RiderController(gPlayerTwoRider) : nullptr;
    for (Controller* c = gControllers.head; c;) {
        Controller* next = c->next;
        if (c != keepOne && c != keepTwo) delete c;
        c = next;
    }

    UnloadSounds();
    if (keep == 0) {
        FreeText(gLevelDisplayName);
        FreeText(gLevelFileName);
        FreeAnimations();
    }
    gLevelLoaded = 0;
}

// A null text leaves the current name in place. The old name is freed before the copy is made, so
// the text must not be gLevelDisplayName itself.
void SetLevelDisplayName(const char* text) {
    if (!text) return;
    FreeText(gLevelDisplayName);
    gLevelDisplayName = CopyText(text);
}

int32_t ChooseWallTextureSet() {
    int32_t theme = gWallThemeOverride;
    // Override 4 gives set 0; the others from 1 to 6 give their number less one, so 6 gives 5. Any
    // other value leaves the choice to the circuit and, from index 4 on, to the game mode. Set 3
    // is never returned.
    if (theme == 4) return 0;
    if (theme >= 1 && theme <= 6) return theme - 1;
    if (gCircuitIndex <= 2) return 0;
    if (gCircuitIndex == 3) return 2;
    if (gGameMode == 2) return 4;
    if (gGameMode == 1) return 1;
    return 5;
}

int32_t ChooseSkyIndex() {
    static const int32_t kSkies[3][7] = {
        {7, 7, 1, 2, 3, 15, 15},
        {10, 10, 17, 12, 11, 13, 13},
        {18, 18, 14, 19, 8, 4, 4},
    };
    // An override from 1 to 19 wins. Otherwise the row is the game mode and the column the circuit
    // index, so mode 1 with index 3 gives 12. An unknown mode uses row 0 and the index is held
    // within 0 to 6, which keeps the lookup inside the table.
    if (gSkyOverride >= 1 && gSkyOverride <= 19) return gSkyOverride;
    int32_t mode = (gGameMode >= 0 && gGameMode <= 2) ? gGameMode : 0;
    int32_t circuit = gCircuitIndex < 0 ? 0 : gCircuitIndex > 6 ? 6 : gCircuitIndex;
    return kSkies[mode][circuit];
}

int32_t ChooseBillboard(uint32_t salt) {
    static const int8_t kWeights[25] = {1, 1, 0, 0, 0, 1, 1, 1, 0, 2, 2, 1, 1,
                                        1, 1, 1, 1, 1, 0, 2, 2, 0, 1, 1, 2};
    static const int16_t kSounds[25] = {124, 123, 0,   0,   0,   127, 128, 129, 130,
                                        131, 132, 133, 134, 135, 136, 137, 138, 139,
                                        0,   140, 141, 142, 144, 143, 145};
    uint32_t s = salt;
    uint32_t i = 0;
    // Bounded, although some entry is accepted within a few tries in practice.
    for (int tries = 0; tries < 10000; ++tries, ++s) {
        i = DeterministicRandom(s) % 25;
        // The weights are rules, not proportions: 1 is accepted at once, 2 only when the low bit
        // of a second draw is set, and 0 never.
        if (kWeights[i] == 1) break;
        if (kWeights[i] == 2 && (DeterministicRandom(s + 1) & 1)) break;
        // If every try fails, entry 0 is left as the result, and its weight of 1 makes it a valid
        // choice.
        i = 0;
    }
    // Each call overwrites the announcement, so LoadLevel plays the one chosen last. The returned
    // number counts from 1: entry 9 sets announcement 131 and returns 10.
    gBillboardAnnouncement = kSounds[i];
    return int32_t(i) + 1;
}
