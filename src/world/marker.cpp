/*
 * Builds markers from level records, finds them by kind, group and slot, and puts riders and
 * cycles at start markers. Construction through InitFromRecord links a marker into the shared list
 * gMarkers and the destructor unlinks it, so the lookups see the markers that currently exist.
 * SpawnRider serves computer riders and PlaceRider human ones; both record in `used` that the
 * marker has been taken.
 */
#include "world/marker.h"

#include "world/controller.h"
#include "world/matchServices.h"

IntrusiveList<ListNode> gMarkers;

namespace {

bool Matches(const Marker* marker, int32_t kind, int32_t group) {
    return (kind == 0 || marker->kind == kind) && (group == 0 || marker->group == group);
}

Marker* FirstMatch(ListNode* node, int32_t kind, int32_t group) {
    for (; node; node = node->next) {
        auto* marker = static_cast<Marker*>(node);
        if (Matches(marker, kind, group)) return marker;
    }
    return nullptr;
}

} // namespace

Marker* Marker::CreateFromStream(Stream* stream) {
    return CreateFromRecord(ReadRecord<MarkerRecord>(stream));
}

Marker* Marker::CreateFromRecord(const MarkerRecord& record) {
    if (record.kind == kMarkerStart) return new StartMarker(record);
    if (record.kind == kMarkerPlain) return new PlainMarker(record);
    return nullptr;
}

void Marker::InitFromRecord(const MarkerRecord& record) {
    tag = FourCharTag("mark");
    position = record.position;
    angles = record.angles;
    group = record.group;
    startSlot = record.startSlot;
    gMarkers.Append(this);
    kind = record.kind;
}

Marker::~Marker() {
    gMarkers.Remove(this);
}

Marker* Marker::FindFirst(int32_t kind, int32_t group) {
    return FirstMatch(gMarkers.head, kind, group);
}

Marker* Marker::FindNext(Marker* from, int32_t kind, int32_t group) {
    // Reads from->next, so `from` must still be alive and linked: a loop that deletes markers has
    // to fetch the next one first.
    return from ? FirstMatch(from->next, kind, group) : nullptr;
}

Marker* Marker::FindStart(int32_t kind, int32_t group, int32_t slot) {
    for (Marker* m = FindFirst(kind, group); m; m = FindNext(m, kind, group)) {
        if (m->startSlot == slot) return m;
    }
    return nullptr;
}

StartMarker* Marker::FindStartSlot(int32_t slot) {
    for (Marker* m = FindFirst(kMarkerStart, 0); m; m = FindNext(m, kMarkerStart, 0)) {
        // kMarkerStart is 0, which the search takes as "any kind", so plain markers arrive here
        // too; AsStart filters them out before the cast.
        StartMarker* start = m->AsStart();
        if (start && start->startSlot == slot) return start;
    }
    return nullptr;
}

StartMarker* Marker::AsStart() {
    return kind == kMarkerStart ? static_cast<StartMarker*>(this) : nullptr;
}

PlainMarker::PlainMarker(const MarkerRecord& record) {
    InitFromRecord(record);
}

StartMarker::StartMarker(const MarkerRecord& record) {
    InitFromRecord(record);
    riderType = record.riderType;
    personality = record.personality;
    flags = record.flags;
    cycleType = record.cycleType == 7 ? 0 : record.cycleType;
    options = record.options;
    // Bit 0 of options decides for all four words: options 3 keeps them, options 2 stores zeros.
    for (int i = 0; i < 4; ++i) optionWords[i] = (options & 1) ? record.optionWords[i] : 0;
    startGate = record.startGate;
    direction = record.direction;
}

StartMarker::StartMarker(const Vec3& at) {
    MarkerRecord record;
    record.kind = kMarkerStart;
    record.position = at;
    InitFromRecord(record);
    riderType = 0;
    cycleType = 0;
}

Rider* StartMarker::SpawnRider() {
    // Leaves before `used` is set, so such a marker still counts as free.
    if (flags & kStartFlagSpawnNothing) return nullptr;
    // A negative type means "none": riderType 2 with cycleType -1 gives a rider on foot, who still
    // gets a controller and a start below.
    Rider* rider = riderType >= 0 ? CreateRiderFromMarker(this) : nullptr;
    Rocket* rocket = cycleType >= 0 ? CreateRocketFromMarker(this) : nullptr;
    if (rocket) {
        if (!rider) {
            used = 1; // a parked cycle
            return nullptr;
        }
        PlaceRiderOnRocket(rider, rocket);
    }
    if (rider) {
        Controller* controller = CreateAiController(personality);
        if (controller) {
            controller->Attach(rider);
            // The controller is attached but switched off; nothing here switches it on again.
            if (flags & kStartFlagWaiting) controller->enabled = 0;
        }
        StartRiderAtMarker(rider, this);
    }
    used = 1;
    return rider;
}

Rocket* StartMarker::PlaceRider(PlayerRecord* record, Rider* rider) {
    Rocket* rocket = nullptr;
    // Here cycleType only decides whether there is a cycle; the player's record goes along to its
    // creation.
    if (cycleType >= 0) {
        rocket = CreateRocketForPlayer(record, this);
        PlaceRiderOnRocket(rider, rocket);
    }
    StartRiderAtMarker(rider, this);
    used = 1;
    return rocket;
}
