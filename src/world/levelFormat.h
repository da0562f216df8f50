// Level files of version 4: the header, the mode block and the tagged object records, with
// one layout per record that both the loader and the sample-data writer use, so that the
// two can never disagree about a file.
//
// Every record describes its fields once, in a Transfer(io) template: a LevelReader fills
// them from a stream, a LevelWriter appends them to a byte buffer. Fields a short file did
// not deliver keep the defaults given here.
#pragma once

#include "platform/core/vector.h"
#include "port/fourCharTag.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

class Stream;

inline constexpr int32_t kLevelVersion = 4;
inline constexpr int kMaxGateOrder = 32;  // room of gGateOrder
inline constexpr int kMaxArenaCells = 36; // room of gArenaGrid
inline constexpr int kModelNameLength = 16;

// Reads fields from a stream. A read that comes back short leaves its field as it was and
// marks the reader short; every later read is short too. A record whose value has no
// meaning (a kind outside its table) is refused: its reason is kept and its remaining fields
// are still read, so that the next record follows. A value that leaves the record's length
// unknown stops the reader with its reason.
class LevelReader {
public:
    explicit LevelReader(Stream* stream);

    void Int(int32_t& value);
    void Real(float& value); // signed 16.16
    void Pair(Vec2& value);
    void Vector(Vec3& value);
    // 16 bytes; the copy is always terminated, whatever the file holds.
    void Name(char (&name)[kModelNameLength + 1]);
    // A nested record's tag: a different tag is reported as an assertion of the given
    // source unit and line, and the record is read anyway.
    void ExpectTag(uint32_t tag, const char* source, unsigned line);
    // The record being read is refused; reading goes on.
    void Refuse(const std::string& reason);
    // The record is refused and nothing after it can be read.
    void Stop(const std::string& reason);
    // A field that is read and dropped (a gate number beyond the room, a fifth flail arm).
    void Skip();

    // The next record tag; false at the end of the file (nothing or only part of it left).
    bool NextTag(uint32_t* tag);

    bool Failed() const { return isShort || stopped; }
    bool IsShort() const { return isShort; }
    bool IsStopped() const { return stopped; }
    // The reasons of the refusals since the last call, in reading order.
    std::vector<std::string> TakeRefusals();
    int32_t Offset() const { return offset; }

private:
    bool ReadWord(uint32_t* word);

    Stream* stream;
    int32_t offset = 0;
    bool isShort = false;
    bool stopped = false;
    std::vector<std::string> refusals;
};

// Appends fields to a byte buffer in the file's encoding. Values that the layout cannot
// hold (counts beyond the room the reader allows) make the writer fail.
class LevelWriter {
public:
    void Int(int32_t& value);
    void Real(float& value);
    void Pair(Vec2& value);
    void Vector(Vec3& value);
    void Name(char (&name)[kModelNameLength + 1]);
    void ExpectTag(uint32_t tag, const char* source, unsigned line);
    // A value the layout gives no meaning: the writer fails (a level it writes loads whole).
    void Refuse(const std::string& reason);
    void Stop(const std::string& reason);
    void Skip(); // writes a zero word
    void Tag(uint32_t tag);

    bool Failed() const { return refused; }
    const std::string& RefusalReason() const { return reason; }
    const std::vector<uint8_t>& Bytes() const { return bytes; }

private:
    void Word(uint32_t word);

    std::vector<uint8_t> bytes;
    bool refused = false;
    std::string reason;
};

// One record of type R read from a stream; refused (optional) tells whether the layout
// refused it.
template <class R> R ReadRecord(Stream* stream, bool* refused = nullptr) {
    LevelReader reader(stream);
    R record;
    record.Transfer(reader);
    if (reader.IsStopped()) record.refused = true;
    if (refused) *refused = record.refused;
    return record;
}

// What make builds from one record read from the stream (make's further arguments follow
// the record); null when the layout refused the record.
template <class R, class T, class... A>
T* CreateFromStreamRecord(Stream* stream, T* (*make)(const R&, A...), A... args) {
    bool refused = false;
    R record = ReadRecord<R>(stream, &refused);
    return refused ? nullptr : make(record, args...);
}

// Copies text into a 16-character model name, zero-padded.
void SetModelName(char (&name)[kModelNameLength + 1], const char* text);

// Marks a record refused (it makes nothing) with the reason the loader reports.
template <class IO> void RefuseRecord(IO& io, bool& refused, const std::string& reason) {
    refused = true;
    io.Refuse(reason);
}

struct LevelHeader {
    int32_t version = kLevelVersion;
    int32_t mode = 0;
    int32_t levelNumber = 0;
    int32_t flags = 0;
    // Extended block (flags bit 0).
    int32_t ballVariant = 0;
    int32_t difficulty = 0;
    int32_t circuitIndex = 0;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    int32_t warPointsToWin = 0;
    int32_t reserved3 = 0;
    // Mode 0 and mode 2 (time limit only).
    int32_t timeLimit = 0;
    int32_t reserved4 = 0;
    int32_t pointsToWin = 0;
    int32_t pointSpread = 0;
    int32_t ballsPerSpawn = 0;
    int32_t maxBalls = 0;
    // Mode 1.
    int32_t qualifyingTime = 0;
    int32_t laps = 0;
    int32_t gatesPerLap = 0;
    int32_t gateOrder[kMaxGateOrder] = {};
    int32_t sky = 0;
    int32_t theme = 0;

    template <class IO> void Transfer(IO& io) {
        io.Int(version);
        if (version != kLevelVersion) return; // the caller decides what a wrong version does
        io.Int(mode);
        io.Int(levelNumber);
        io.Int(flags);
        if (flags & 1) {
            io.Int(ballVariant);
            io.Int(difficulty);
            io.Int(circuitIndex);
            io.Int(reserved1);
            io.Int(reserved2);
            io.Int(warPointsToWin);
            io.Int(reserved3);
        }
        if (mode == 0) {
            io.Int(timeLimit);
            io.Int(reserved4);
            io.Int(pointsToWin);
            io.Int(pointSpread);
            io.Int(ballsPerSpawn);
            io.Int(maxBalls);
        } else if (mode == 1) {
            io.Int(qualifyingTime);
            io.Int(laps);
            io.Int(gatesPerLap);
            // Gate numbers beyond the room of the gate order are read and dropped.
            for (int32_t i = 0; i < gatesPerLap && !io.Failed(); ++i) {
                if (i < kMaxGateOrder)
                    io.Int(gateOrder[i]);
                else
                    io.Skip();
            }
        } else if (mode == 2) {
            io.Int(timeLimit);
        }
        io.Int(sky);
        io.Int(theme);
    }
};

// "wall"
struct WallRecord {
    Vec3 position{};
    Vec2 endA{};
    Vec2 endB{};
    float bottom = 0.0f;
    float top = 8.0f;
    int32_t kind = 0;
    int32_t flags = 0;

    bool refused = false; // made nothing: a value outside its table
    static constexpr uint32_t kTag = FourCharTag("wall");
    template <class IO> void Transfer(IO& io) {
        io.Vector(position);
        io.Pair(endA);
        io.Pair(endB);
        io.Real(bottom);
        io.Real(top);
        io.Int(kind);
        io.Int(flags);
    }
};

// "mark": kind 0 start marker, kind 1 plain marker; other kinds carry nothing more.
struct MarkerRecord {
    int32_t kind = 1;
    Vec3 position{};
    Vec3 angles{};
    int32_t group = 0;
    int32_t startSlot = 0;
    // Start markers only.
    int32_t riderType = -1;
    int32_t personality = 0;
    int32_t flags = 0;
    int32_t cycleType = -1;
    int32_t options = 0;
    int32_t optionWords[4] = {};
    int32_t startGate = 0;
    int32_t direction = 1;

    bool refused = false; // made nothing: a value outside its table
    static constexpr uint32_t kTag = FourCharTag("mark");
    template <class IO> void Transfer(IO& io) {
        io.Int(kind);
        if (kind != 0 && kind != 1) return;
        io.Vector(position);
        io.Vector(angles);
        io.Int(group);
        io.Int(startSlot);
        if (kind != 0) return;
        io.Int(riderType);
        io.Int(personality);
        io.Int(flags);
        io.Int(cycleType);
        io.Int(options);
        if (options & 1) {
            for (int32_t& word : optionWords) io.Int(word);
        }
        io.Int(startGate);
        io.Int(direction);
    }
};

// "gene": a named model set down in the arena.
struct SceneryRecord {
    Vec3 position{};
    Vec3 angles{};
    int32_t unused = 0;
    char modelName[kModelNameLength + 1] = {};

    bool refused = false; // made nothing: a value outside its table
    static constexpr uint32_t kTag = FourCharTag("gene");
    template <class IO> void Transfer(IO& io) {
        io.Vector(position);
        io.Vector(angles);
        io.Int(unused);
        io.Name(modelName);
    }
};

// "aren": the floor and its surface grid.
struct ArenaRecord {
    Vec3 position{};
    int32_t gridWidth = 4;
    int32_t gridHeight = 4;
    int32_t unused = 0;
    int32_t cells[kMaxArenaCells] = {};

    bool refused = false; // made nothing: a value outside its table
    static constexpr uint32_t kTag = FourCharTag("aren");
    template <class IO> void Transfer(IO& io) {
        io.Vector(position);
        io.Int(gridWidth);
        io.Int(gridHeight);
        io.Int(unused);
        if (io.Failed()) return;
        const int64_t count = int64_t(gridWidth) * int64_t(gridHeight);
        if (gridWidth < 1 || gridHeight < 1 || count > kMaxArenaCells) {
            RefuseRecord(io, refused,
                         "arena grid " + std::to_string(gridWidth) + " x " +
                             std::to_string(gridHeight) + " does not fit in " +
                             std::to_string(kMaxArenaCells) + " cells");
        }
        // A grid too large still has its cells read, so that the next record follows.
        for (int64_t i = 0; i < count && !io.Failed(); ++i) {
            if (i < kMaxArenaCells)
                io.Int(cells[i]);
            else
                io.Skip();
        }
    }
};

// "box ": a scenery box.
struct SceneryBoxRecord {
    Vec3 position{};
    Vec3 angles{};
    char modelName[kModelNameLength + 1] = {};
    int32_t sideFlags = 0;
    int32_t unused = 0;

    bool refused = false; // made nothing: a value outside its table
    static constexpr uint32_t kTag = FourCharTag("box ");
    template <class IO> void Transfer(IO& io) {
        io.Vector(position);
        io.Vector(angles);
        io.Name(modelName);
        io.Int(sideFlags);
        io.Int(unused);
    }
};

// "goal"
struct GoalRecord {
    Vec3 position{};
    float heading = 0.0f;
    int32_t size = 1;
    int32_t team = 0;

    bool refused = false; // made nothing: a value outside its table
    static constexpr uint32_t kTag = FourCharTag("goal");
    template <class IO> void Transfer(IO& io) {
        io.Vector(position);
        io.Real(heading);
        io.Int(size);
        io.Int(team);
        if (!io.Failed() && (size < 0 || size > 2))
            RefuseRecord(io, refused, "goal size " + std::to_string(size) + " is not 0-2");
    }
};

// "bomb": a loose ball or bomb.
struct BombRecord {
    Vec3 position{};
    int32_t kind = 0;
    int32_t reserved = 0;

    bool refused = false; // made nothing: a value outside its table
    static constexpr uint32_t kTag = FourCharTag("bomb");
    template <class IO> void Transfer(IO& io) {
        io.Vector(position);
        io.Int(kind);
        io.Int(reserved);
        if (!io.Failed() && (kind < 0 || kind > 9))
            RefuseRecord(io, refused, "bomb kind " + std::to_string(kind) + " is not 0-9");
    }
};

// "disp": a bomb dispenser (also the tail of a kind-2 harpoon turret's record).
struct DispenserRecord {
    Vec3 position{};
    float heading = 0.0f;
    int32_t bombKind = 0;
    int32_t mode = 0;
    int32_t count = 0;
    int32_t interval = 0;
    // Only with a negative mode; otherwise these defaults apply.
    int32_t fuse = -1;
    float launchSpeed = 10.0f;
    float elevation = 60.0f;
    float spread = 180.0f;
    // Only with mode bit 30.
    int32_t firstDelay = 0;

    bool refused = false; // made nothing: a value outside its table
    static constexpr uint32_t kTag = FourCharTag("disp");
    template <class IO> void Transfer(IO& io) {
        io.Vector(position);
        io.Real(heading);
        io.Int(bombKind);
        io.Int(mode);
        io.Int(count);
        io.Int(interval);
        if (io.Failed()) return;
        if (bombKind < 0 || bombKind > 9) {
            RefuseRecord(io, refused,
                         "dispenser bomb kind " + std::to_string(bombKind) + " is not 0-9");
        }
        if (mode < 0) {
            io.Int(fuse);
            io.Real(launchSpeed);
            io.Real(elevation);
            io.Real(spread);
        }
        if (mode & 0x40000000) io.Int(firstDelay);
    }
};

// "harp": a harpoon turret on a pillar mount; kind 2 stands on a dispenser whose record
// follows without a tag.
struct HarpoonRecord {
    Vec3 position{};
    float heading = 0.0f;
    int32_t kind = 1;
    int32_t cableKind = 0;
    int32_t hookKind = 0;
    int32_t targetFlags = 0;
    float reach = 0.0f;
    float pitchLimit = 0.0f;
    float sweepHalfAngle = 0.0f;
    // Only with target flags bit 31.
    float launchSpeed = 60.0f;
    float reservedReal = 3.0f;
    float retractRate = 50.0f;
    int32_t holdTicks = 180;
    int32_t reloadTicks = 120;
    DispenserRecord dispenser; // kind 2 only

    bool refused = false; // made nothing: a value outside its table
    static constexpr uint32_t kTag = FourCharTag("harp");
    template <class IO> void Transfer(IO& io) {
        io.Vector(position);
        io.Real(heading);
        io.Int(kind);
        io.Int(cableKind);
        io.Int(hookKind);
        io.Int(targetFlags);
        io.Real(reach);
        io.Real(pitchLimit);
        io.Real(sweepHalfAngle);
        if (io.Failed()) return;
        // The kinds index the turret's and the cable's tables.
        if (kind < 0 || kind > 2) {
            RefuseRecord(io, refused,
                         "harpoon turret kind " + std::to_string(kind) + " is not 0-2");
        } else if (cableKind < 0 || cableKind > 11) {
            RefuseRecord(io, refused,
                         "harpoon cable kind " + std::to_string(cableKind) + " is not 0-11");
        }
        if (targetFlags & int32_t(0x80000000u)) {
            io.Real(launchSpeed);
            io.Real(reservedReal);
            io.Real(retractRate);
            io.Int(holdTicks);
            io.Int(reloadTicks);
        }
        if (kind == 2) {
            dispenser.Transfer(io);
            if (dispenser.refused) refused = true; // the turret stands on it
        }
    }
};

// "pill": a pillar with up to three turret mounts, each record carrying its own tag.
struct PillarRecord {
    Vec3 position{};
    int32_t type = 0;
    int32_t mounts = 0;
    HarpoonRecord turrets[3];

    bool refused = false; // made nothing: a value outside its table
    static constexpr uint32_t kTag = FourCharTag("pill");
    template <class IO> void Transfer(IO& io) {
        io.Vector(position);
        io.Int(type);
        io.Int(mounts);
        if (io.Failed()) return;
        // Any type outside the table is a plain pillar; a refused turret leaves its mount empty.
        for (int i = 0; i < 3; ++i) {
            if (!(mounts & (1 << i))) continue;
            io.ExpectTag(HarpoonRecord::kTag, "pillar", 100);
            turrets[i].Transfer(io);
        }
    }
};

// "popw": a pop-up wall (also inside gates of types 3-5).
struct PopWallRecord {
    Vec3 position{};
    float heading = 0.0f;
    int32_t type = 0;
    int32_t mode = 0;
    int32_t startOffset = 0;
    float triggerSpeed = 0.0f;
    // Only with a negative mode.
    int32_t timeDown = 0;
    float riseRate = 0.0f;
    int32_t timeUp = 0;
    float fallRate = 0.0f;

    bool refused = false; // made nothing: a value outside its table
    static constexpr uint32_t kTag = FourCharTag("popw");
    template <class IO> void Transfer(IO& io) {
        io.Vector(position);
        io.Real(heading);
        io.Int(type);
        if (!io.Failed() && (type < 0 || type > 4))
            RefuseRecord(io, refused, "pop wall type " + std::to_string(type) + " is not 0-4");
        io.Int(mode);
        io.Int(startOffset);
        io.Real(triggerSpeed);
        if (mode < 0) {
            io.Int(timeDown);
            io.Real(riseRate);
            io.Int(timeUp);
            io.Real(fallRate);
        }
    }
};

// "gate": a race gate of one or two pillars, with cables or a pop wall by its type.
struct GateRecord {
    Vec3 position{};
    float heading = 0.0f;
    int32_t number = 1;
    int32_t type = 0;
    int32_t unused = 0;
    PillarRecord pillarA;
    PillarRecord pillarB;                 // not for type 10
    int32_t cableKinds[3] = {-1, -1, -1}; // type 2
    PopWallRecord popWall;                // types 3-5

    bool refused = false; // made nothing: a value outside its table
    static constexpr uint32_t kTag = FourCharTag("gate");
    bool HasPillarB() const { return type != 10; }
    bool HasPopWall() const { return type >= 3 && type <= 5; }
    template <class IO> void Transfer(IO& io) {
        io.Vector(position);
        io.Real(heading);
        io.Int(number);
        io.Int(type);
        io.Int(unused);
        io.ExpectTag(PillarRecord::kTag, "gate", 173);
        pillarA.Transfer(io);
        if (HasPillarB()) {
            io.ExpectTag(PillarRecord::kTag, "gate", 179);
            pillarB.Transfer(io);
        }
        if (type == 2) {
            for (int32_t& kind : cableKinds) io.Int(kind);
            if (io.Failed()) return;
            // A negative kind strings no cable; others index the cable tables.
            for (int32_t kind : cableKinds) {
                if (kind > 11) {
                    RefuseRecord(io, refused,
                                 "gate cable kind " + std::to_string(kind) + " is not 0-11");
                    return;
                }
            }
        } else if (HasPopWall()) {
            io.ExpectTag(PopWallRecord::kTag, "gate", 215);
            popWall.Transfer(io);
        }
    }
};

// "pain": a coat sprayer booth.
// A booth's coat spec: 0 or more holds the variant in its low byte and one coat kind in the
// second; a negative one the variant in bits 0-1 and the coat set in bits 2-30. Only coats 1-7
// count.
inline void DecodeCoatSpec(int32_t spec, int32_t* variant, int32_t* coatSet) {
    const uint32_t bits = uint32_t(spec);
    if (spec >= 0) {
        *variant = int32_t(bits & 0xffu);
        const uint32_t kind = (bits >> 8) & 0xffu;
        *coatSet = kind >= 1 && kind <= 7 ? int32_t(1u << kind) : 0;
    } else {
        *variant = int32_t(bits & 3u);
        *coatSet = int32_t((bits >> 2) & 0xfeu);
    }
}

struct PainterRecord {
    Vec3 position{};
    int32_t coatSpec = 0;
    int32_t unused = 0;
    float heading = 0.0f;
    int32_t phaseOffset = 0;
    int32_t idleTime = 0;
    int32_t sprayTime = 0;
    int32_t cycles = 0;

    bool refused = false; // made nothing: a value outside its table
    static constexpr uint32_t kTag = FourCharTag("pain");
    template <class IO> void Transfer(IO& io) {
        io.Vector(position);
        io.Int(coatSpec);
        int32_t variant = 0;
        int32_t coatSet = 0;
        DecodeCoatSpec(coatSpec, &variant, &coatSet);
        if (!io.Failed() && (variant > 2 || coatSet == 0)) {
            RefuseRecord(io, refused,
                         "coat booth spec " + std::to_string(coatSpec) +
                             " has no coat or a variant outside 0-2");
        }
        io.Int(unused);
        io.Real(heading);
        io.Int(phaseOffset);
        io.Int(idleTime);
        io.Int(sprayTime);
        io.Int(cycles);
    }
};

// "spoo": a cable spool pickup.
struct SpoolRecord {
    Vec3 position{};
    float heading = 0.0f;
    int32_t reserved = 0;
    int32_t cableKind = 0;
    int32_t hookKind = 0;
    int32_t unused = 0;

    bool refused = false; // made nothing: a value outside its table
    static constexpr uint32_t kTag = FourCharTag("spoo");
    template <class IO> void Transfer(IO& io) {
        io.Vector(position);
        io.Real(heading);
        io.Int(reserved);
        io.Int(cableKind);
        io.Int(hookKind);
        io.Int(unused);
    }
};

// "flai": a flail whose record holds 1 << layout arms; layouts 0 and 1 make one and two
// arms, any other layout four (the pairs beyond the fourth are read and dropped).
struct FlailRecord {
    Vec3 position{};
    int32_t layout = 0;
    int32_t flags = 0;
    int32_t weightKind = 0;
    float armHeights[4] = {};
    float armHangs[4] = {};

    bool refused = false; // made nothing: a value outside its table
    static constexpr uint32_t kTag = FourCharTag("flai");
    template <class IO> void Transfer(IO& io) {
        io.Vector(position);
        io.Int(layout);
        io.Int(flags);
        io.Int(weightKind);
        if (io.Failed()) return;
        if (layout < 0 || layout > 30) {
            // 1 << layout has no value: where the record ends is unknown.
            refused = true;
            io.Stop("flail layout " + std::to_string(layout) + " gives no arm count");
            return;
        }
        if (weightKind < 0 || weightKind > 9) {
            RefuseRecord(io, refused,
                         "flail weight kind " + std::to_string(weightKind) + " is not 0-9");
        }
        for (int32_t i = 0; i < (1 << layout) && !io.Failed(); ++i) {
            if (i < 4) {
                io.Real(armHeights[i]);
                io.Real(armHangs[i]);
            } else {
                io.Skip();
                io.Skip();
            }
        }
    }
};

using LevelRecord =
    std::variant<ArenaRecord, BombRecord, SceneryBoxRecord, DispenserRecord, FlailRecord,
                 GateRecord, SceneryRecord, GoalRecord, HarpoonRecord, MarkerRecord, PainterRecord,
                 PillarRecord, PopWallRecord, SpoolRecord, WallRecord>;

// The tag of a record held in a LevelRecord.
uint32_t RecordTag(const LevelRecord& record);

// A whole level in memory: what the writer turns into a file.
struct LevelFile {
    LevelHeader header;
    std::vector<LevelRecord> records;

    // The file's bytes; false (with the reason) when a value does not fit its layout.
    bool Encode(std::vector<uint8_t>* out, std::string* error) const;
};
