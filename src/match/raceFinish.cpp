/*
 * Turns gate, lap and finish events into HUD changes, announcements and the end of a race.
 * FinishRace splits early: a single-player finish goes to the qualifying box and returns, while a
 * network finish is appended to gFinishers and may end the match for everyone. The records own
 * their name copies and the list owns the records, so ClearFinisherList releases the whole chain.
 */
#include "match/raceFinish.h"

#include "match/announcer.h"
#include "match/combatScore.h"
#include "match/frontServices.h"
#include "match/matchHud.h"
#include "match/playState.h"
#include "match/referee.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "platform/network/netLockstep.h"
#include "platform/network/netSession.h"
#include "platform/sound/song.h"
#include "world/level.h"

#include <cstring>

FinisherList gFinishers;

FinisherRecord::FinisherRecord(const char* name_, int32_t teamId_, int32_t riderType_,
                               int32_t result_, int32_t secondValue_)
    : name(nullptr), riderType(riderType_), result(result_), secondValue(secondValue_),
      teamId(teamId_) {
    // A null name is stored as an empty string, so name is never null and the destructor always
    // has an array to free.
    const char* text = name_ ? name_ : "";
    size_t length = std::strlen(text);
    name = new char[length + 1];
    std::memcpy(name, text, length + 1);
}

FinisherRecord::~FinisherRecord() {
    delete[] name;
}

// Appending at the tail keeps the records in the order the riders finished.
void FinisherList::Append(FinisherRecord* record) {
    auto* node = new FinisherNode;
    node->record = record;
    node->previous = tail;
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
}

void FinisherList::Clear() {
    for (FinisherNode* node = head; node;) {
        // The successor is read first because the node is gone after the delete.
        FinisherNode* next = node->next;
        delete node->record;
        delete node;
        node = next;
    }
    head = tail = nullptr;
}

int32_t FinisherList::Count() const {
    int32_t n = 0;
    for (FinisherNode* node = head; node; node = node->next) ++n;
    return n;
}

namespace {

constexpr int32_t kGateSound = 23;
constexpr int32_t kLapSound = 24;

bool IsLocalPlayer(const Rider* rider) {
    return rider && rider->playerKind == kPlayerKindLocal;
}

void PlayHudSound(int32_t entry) {
    PlaySoundEntry(entry, nullptr);
}

// A rider still racing has a current or next gate. FinishRace therefore counts its own rider as
// finished only if both pointers are already null on entry. An empty rider list gives true.
bool EveryRacerFinished() {
    for (ListNode* node = gRiders.head; node; node = node->next) {
        auto* rider = static_cast<Rider*>(node);
        if (rider->currentGate || rider->nextGate) return false;
    }
    return true;
}

} // namespace

void CountGate(Rider* rider, Gate*) {
    if (!IsLocalPlayer(rider) || !gGateCounterItem) return;
    AddToHudItem(gGateCounterItem, 1);
    PlayHudSound(kGateSound);
}

void CountLap(Rider* rider) {
    if (!IsLocalPlayer(rider)) return;
    AddToHudItem(gLapCounterItem, 1);
    SetHudItemValue(gGateCounterItem, 1);
    PlayHudSound(kLapSound);
}

void FinishRace(Rider* rider) {
    if (!rider) return;
    rider->RequestVictoryAnimation();
    const bool local = IsLocalPlayer(rider);
    if (local) {
        if (gLapCounterItem) gMessageList->Remove(gLapCounterItem);
        if (gGateCounterItem) gMessageList->Remove(gGateCounterItem);
        // Nulling the pointer makes later CountGate calls return early instead of touching a
        // removed item.
        gLapCounterItem = nullptr;
        gGateCounterItem = nullptr;
    }
    const int32_t elapsed = GetElapsedMatchTime();
    if (!IsNetworkGame()) {
        if (!gQualifyingBox) return;
        // A return of 1 triggers the winner announcement, for a computer rider as well as the
        // local one.
        if (gQualifyingBox->AddFinisher(local ? 1 : 0, elapsed) == 1) {
            QueueAnnouncement(kAnnounceWinner);
            QueueAnnouncement(kAnnounceRiderName + rider->riderType);
        }
        if (!local) return;
        // No playlist is passed because the music depends on the qualifying test below.
        EndMatch(nullptr, 1);
        gPlayStarted = 0;
        // Equality still qualifies: with a limit of 5400 ticks, 5400 passes and 5401 does not.
        if (elapsed > gQualifyingTime) {
            gMatchResult = "NOT_QUALIFIED";
            gTryAgainMusic.Play();
        } else {
            gMatchResult = "QUALIFIED";
            gWinMusic.Play();
            gLevelWon = 1;
        }
        gQualifyingBox->SetTimer(kFinishBoxMs);
        return;
    }
    gFinishers.Append(
        new FinisherRecord(rider->name, int32_t(rider->teamId), rider->riderType, elapsed, 0));
    if (EveryRacerFinished()) {
        NetQuitGame();
        gMatchResult = "OVER";
        EndMatch(&gWinMusic, 1);
        gPlayStarted = 0;
    }
    if (local) {
        ShowMessage("Finished! Observation Cam: F3 to switch", kFinishBoxMs);
        gMatchOverState = 2;
        if (gChaseCamera) {
            ChaseCamera* old = gChaseCamera;
            // The new camera is built from the old one, so the old one may be deleted only
            // afterwards.
            gChaseCamera = new ObservationCamera(old);
            delete old;
        }
    } else if (rider->controller) {
        StopNetworkInput(rider->controller);
    }
    if (rider->rocket) rider->rocket->StopEngine();
}
void ClearFinisherList() {
    gFinishers.Clear();
}
