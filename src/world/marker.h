// Markers: start markers, where riders and cycles appear when a level is placed, and plain
// markers that the computer riders steer by.
#pragma once

#include "world/base.h"
#include "world/levelFormat.h"

#include <cstdint>

class Rider;
class Rocket;
class StartMarker;
struct PlayerRecord;

class Marker : public GameObject {
public:
    // The level reader: a start marker (kind 0), a plain marker (kind 1), or null for any
    // other kind.
    static Marker* CreateFromStream(Stream* stream);
    static Marker* CreateFromRecord(const MarkerRecord& record);
    ~Marker() override;

    // Walk gMarkers in list order: the first marker (after `from` for FindNext) of that kind
    // and group, 0 matching any kind or group; FindStart also needs the start slot. Kind 0
    // can match a plain marker: ask AsStart before using start-marker fields.
    static Marker* FindFirst(int32_t kind, int32_t group);
    static Marker* FindNext(Marker* from, int32_t kind, int32_t group);
    static Marker* FindStart(int32_t kind, int32_t group, int32_t startSlot);
    // The first start marker with that start slot, whatever its group; null when none.
    static StartMarker* FindStartSlot(int32_t startSlot);

    // This marker as a start marker, or null for a plain marker.
    StartMarker* AsStart();

    int32_t kind = 1;
    int32_t group = 0;
    int32_t startSlot = 0;

protected:
    Marker() = default;
    void InitFromRecord(const MarkerRecord& record);
};

class PlainMarker : public Marker {
public:
    explicit PlainMarker(const MarkerRecord& record);
};

class StartMarker : public Marker {
public:
    explicit StartMarker(const MarkerRecord& record);
    // The default level's marker: kind 0, group 0, slot 0, every rider field 0, start gate 0,
    // direction 1.
    explicit StartMarker(const Vec3& position);

    // Creates the computer rider and its cycle; null when no rider was made (a parked
    // cycle, or nothing at all).
    Rider* SpawnRider();
    // Places a human player's rider (with a new cycle when the marker has a cycle type);
    // returns the cycle or null.
    Rocket* PlaceRider(PlayerRecord* record, Rider* rider);

    int32_t riderType = 0;
    int32_t personality = 0;
    int32_t flags = 0;
    int32_t cycleType = 0;
    int32_t options = 0;
    int32_t optionWords[4] = {};
    int32_t startGate = 0;
    int32_t direction = 1;
    int32_t used = 0;
};

inline constexpr int32_t kMarkerStart = 0;
inline constexpr int32_t kMarkerPlain = 1;
inline constexpr int32_t kRiderTypeNeutral = 8;
inline constexpr int32_t kStartFlagWaiting = 0x1;
inline constexpr int32_t kStartFlagSpawnNothing = 0x2;

extern IntrusiveList<ListNode> gMarkers;
